#include "services/reply_worker.h"

#include <qcoro/qcorosignal.h>
#include <QCoreApplication>
#include <QFuture>
#include <QFutureWatcher>
#include <QMutex>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <memory>
#include <vector>

#include "platform/heap_setup.h"

namespace {

// The works whose waiter has not resumed yet, oldest first.
struct Waiting {
    QFutureWatcher<void>* watcher;
    quint64 serial;
};
std::vector<Waiting>& waiting() {
    static std::vector<Waiting> works;
    return works;
}

void forget(quint64 serial) {
    auto& works = waiting();
    works.erase(std::remove_if(works.begin(), works.end(),
                               [serial](const Waiting& w) { return w.serial == serial; }),
                works.end());
}

bool finishAtExitPlanned = false;

// The application is going and its loop has stopped for good: each work
// still going is waited for and its end handed to its waiter now, so that the
// waiter runs to its end instead of staying suspended for ever (its frame,
// and a whole decoded list with it, never freed). A waiter may start another
// work as it goes on; that one is finished here too.
void finishAtExit() {
    finishAtExitPlanned = false;
    while (!waiting().empty()) {
        const Waiting next = waiting().front();
        next.watcher->waitForFinished();
        // The watcher hears of the end through a posted event, and its waiter
        // is woken through another.
        QCoreApplication::sendPostedEvents(next.watcher, QEvent::FutureCallOut);
        QCoreApplication::sendPostedEvents(next.watcher, QEvent::MetaCall);
        forget(next.serial);
    }
}

// Keeps a work on that list while its waiter waits.
class Listed {
public:
    explicit Listed(QFutureWatcher<void>* watcher) : m_serial(++s_serials) {
        waiting().push_back({watcher, m_serial});
        if (!finishAtExitPlanned) {
            finishAtExitPlanned = true;
            qAddPostRoutine(finishAtExit);
        }
    }
    ~Listed() { forget(m_serial); }
    Listed(const Listed&) = delete;
    Listed& operator=(const Listed&) = delete;

private:
    static inline quint64 s_serials = 0;
    quint64 m_serial;
};

}  // namespace

namespace ReplyWorker {

QCoro::Task<> run(std::function<void()> work) {
    // QtConcurrent keeps only QException failures; every other one is carried by hand.
    auto failure = std::make_shared<std::exception_ptr>();
    QFuture<void> done = QtConcurrent::run([work = std::move(work), failure] {
        try {
            work();
        } catch (...) {
            *failure = std::current_exception();
        }
    });
    // Always resume from the event loop, even when the work is already over: a caller
    // must never see its result applied inside the call that asked for it.
    QFutureWatcher<void> watcher;
    watcher.setFuture(done);
    const Listed listed(&watcher);
    co_await qCoro(&watcher, &QFutureWatcher<void>::finished);
    if (*failure) std::rethrow_exception(*failure);
}

namespace {

void returnFreedMemory() {
    returnFreedHeapMemory();
}

// Releases asked for while a hold lasts, and how many holds last.
struct HeldReleases {
    QMutex lock;
    int holds = 0;
    std::vector<std::function<void()>> holders;
};
HeldReleases& held() {
    static HeldReleases releases;
    return releases;
}

// The pool runs the holders, which free their values, and then drops them,
// all on one worker, which then gives the memory back once.
void startRelease(std::vector<std::function<void()>> holders) {
    QThreadPool::globalInstance()->start([holders = std::move(holders)]() mutable {
        for (std::function<void()>& holder : holders) {
            holder();
            holder = nullptr;
        }
        holders.clear();
        returnFreedMemory();
    });
}

}  // namespace

void release(std::function<void()> holder) {
    {
        HeldReleases& releases = held();
        const QMutexLocker locker(&releases.lock);
        if (releases.holds > 0) {
            releases.holders.push_back(std::move(holder));
            return;
        }
    }
    std::vector<std::function<void()>> one;
    one.push_back(std::move(holder));
    startRelease(std::move(one));
}

void holdReleasesUntilGone(QObject* until) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || !until) return;
    {
        HeldReleases& releases = held();
        const QMutexLocker locker(&releases.lock);
        ++releases.holds;
    }
    QObject::connect(until, &QObject::destroyed, app, [app] {
        // Not yet: whatever else goes with `until` goes in this same turn.
        QTimer::singleShot(0, app, [] {
            std::vector<std::function<void()>> due;
            {
                HeldReleases& releases = held();
                const QMutexLocker locker(&releases.lock);
                if (--releases.holds > 0) return;
                due.swap(releases.holders);
            }
            if (!due.empty()) startRelease(std::move(due));
        });
    });
}

void returnFreedMemoryLater() {
    QThreadPool::globalInstance()->start(returnFreedMemory);
}

}  // namespace ReplyWorker
