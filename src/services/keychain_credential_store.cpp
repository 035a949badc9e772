#include "services/keychain_credential_store.h"

#include <qcoro/qcorofuture.h>
#include <qt6keychain/keychain.h>
#include <QFuture>
#include <QPromise>
#include <QThread>
#include <functional>
#include <memory>

namespace {

CredentialResult outcomeOf(const QKeychain::Job& job) {
    CredentialResult result;
    switch (job.error()) {
        case QKeychain::NoError:
            result.status = CredentialResult::Status::Done;
            break;
        case QKeychain::EntryNotFound:
            result.status = CredentialResult::Status::NotFound;
            break;
        default:
            result.status = CredentialResult::Status::Unavailable;
            result.error = job.errorString();
            break;
    }
    return result;
}

// A job waits on the keyring's daemon, which may write its file to disk
// before it answers, and the library makes part of that call on the thread
// that starts the job: a sign-in held the window for a visible moment. The
// jobs run on a thread of their own, one after another; it lives as long as
// the program (a job cut short at exit has no one left to answer).
QObject* keychainThread() {
    static QObject* context = [] {
        auto* thread = new QThread;
        thread->setObjectName(QStringLiteral("keychain"));
        thread->start();
        auto* object = new QObject;
        object->moveToThread(thread);
        return object;
    }();
    return context;
}

// Made, started and freed on the keychain's thread; its outcome comes back
// to the caller's thread through the future.
QCoro::Task<CredentialResult> run(std::function<QKeychain::Job*()> make, bool readsSecret) {
    auto promise = std::make_shared<QPromise<CredentialResult>>();
    QFuture<CredentialResult> outcome = promise->future();
    promise->start();
    QMetaObject::invokeMethod(
        keychainThread(),
        [promise, make = std::move(make), readsSecret] {
            QKeychain::Job* job = make();
            // The job never deletes itself: its outcome is read first.
            job->setAutoDelete(false);
            job->setInsecureFallback(false);
            QObject::connect(job, &QKeychain::Job::finished, job, [promise, job, readsSecret] {
                CredentialResult result = outcomeOf(*job);
                if (readsSecret && result.isDone())
                    result.secret = static_cast<QKeychain::ReadPasswordJob*>(job)->textData();
                promise->addResult(result);
                promise->finish();
                job->deleteLater();
            });
            job->start();
        },
        Qt::QueuedConnection);
    co_return co_await outcome;
}

}  // namespace

QString KeychainCredentialStore::defaultServiceName() {
    return QStringLiteral("Quorvel");
}

KeychainCredentialStore::KeychainCredentialStore(QString serviceName)
    : m_serviceName(std::move(serviceName)) {}

QCoro::Task<CredentialResult> KeychainCredentialStore::read(QString key) {
    std::function<QKeychain::Job*()> make = [service = m_serviceName, key] {
        auto* job = new QKeychain::ReadPasswordJob(service);
        job->setKey(key);
        return job;
    };
    co_return co_await run(std::move(make), true);
}

QCoro::Task<CredentialResult> KeychainCredentialStore::write(QString key, QString secret) {
    std::function<QKeychain::Job*()> make = [service = m_serviceName, key, secret] {
        auto* job = new QKeychain::WritePasswordJob(service);
        job->setKey(key);
        job->setTextData(secret);
        return job;
    };
    co_return co_await run(std::move(make), false);
}

QCoro::Task<CredentialResult> KeychainCredentialStore::remove(QString key) {
    std::function<QKeychain::Job*()> make = [service = m_serviceName, key] {
        auto* job = new QKeychain::DeletePasswordJob(service);
        job->setKey(key);
        return job;
    };
    co_return co_await run(std::move(make), false);
}
