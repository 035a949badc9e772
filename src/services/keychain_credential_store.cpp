#include "services/keychain_credential_store.h"

#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

namespace {

void prepare(QKeychain::Job& job, const QString& key) {
    // The job lives on the coroutine frame; it must not delete itself while
    // the awaiting code still reads its outcome.
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.setKey(key);
}

// Starts the job and waits for it. start() only queues the work, so the
// finished signal cannot arrive before the await is in place.
QCoro::Task<> run(QKeychain::Job& job) {
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
}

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

}  // namespace

QString KeychainCredentialStore::defaultServiceName() {
    return QStringLiteral("Quorvel");
}

KeychainCredentialStore::KeychainCredentialStore(QString serviceName)
    : m_serviceName(std::move(serviceName)) {}

QCoro::Task<CredentialResult> KeychainCredentialStore::read(QString key) {
    QKeychain::ReadPasswordJob job(m_serviceName);
    prepare(job, key);
    co_await run(job);
    CredentialResult result = outcomeOf(job);
    if (result.isDone()) result.secret = job.textData();
    co_return result;
}

QCoro::Task<CredentialResult> KeychainCredentialStore::write(QString key, QString secret) {
    QKeychain::WritePasswordJob job(m_serviceName);
    prepare(job, key);
    job.setTextData(secret);
    co_await run(job);
    co_return outcomeOf(job);
}

QCoro::Task<CredentialResult> KeychainCredentialStore::remove(QString key) {
    QKeychain::DeletePasswordJob job(m_serviceName);
    prepare(job, key);
    co_await run(job);
    co_return outcomeOf(job);
}
