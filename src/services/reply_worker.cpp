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
#include <chrono>
#include <future>
#include <memory>
#include <utility>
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

// Releases asked for while a hold lasts, how many holds last, and whether a
// session has ended meanwhile.
struct HeldReleases {
    QMutex lock;
    int holds = 0;
    bool sessionEnded = false;
    std::vector<std::function<void()>> holders;
};
HeldReleases& held() {
    static HeldReleases releases;
    return releases;
}

// How long the ending of the idle workers waits for the pool to have no
// work: the release of a whole catalogue, seconds on a loaded machine, may
// still be running on it.
constexpr int kIdleWaitMs = 10000;

// Ends the pool's workers once none of them has work, then gives the heap's
// free pages back, once; on a thread of its own, started from the window's.
// Each thread keeps blocks it freed in a cache of its own, out of the heap's
// reach until it ends: after a session, the
// workers that built its lists hold theirs all over the heap, each keeping
// its page and cutting the free stretch around it in two. The pool would end
// them itself after half a minute idle, and nothing would give those pages
// back then. The next work starts new workers.
std::future<void>& endingWorkers() {
    static std::future<void> ending;
    return ending;
}
void endIdleWorkersThenReturnMemory() {
    std::future<void>& ending = endingWorkers();
    // One still on its way gives back what this one would.
    if (ending.valid() && ending.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return;
    static bool waitedForAtExit = false;
    if (!std::exchange(waitedForAtExit, true)) qAddPostRoutine(ReplyWorker::waitForEndingWorkers);
    ending = std::async(std::launch::async, [] {
        QThreadPool::globalInstance()->waitForDone(kIdleWaitMs);
        returnFreedHeapMemory();
    });
}

// The pool runs the holders, which free their values, and then drops them,
// all on one worker, which then gives the memory back once. A session's
// releases (`endsSession`) then end the idle workers too.
void startRelease(std::vector<std::function<void()>> holders, bool endsSession = false) {
    if (holders.empty()) {
        if (endsSession) endIdleWorkersThenReturnMemory();
        return;
    }
    QThreadPool::globalInstance()->start([holders = std::move(holders), endsSession]() mutable {
        for (std::function<void()>& holder : holders) {
            holder();
            holder = nullptr;
        }
        holders.clear();
        // A session's memory goes back once its workers are gone too.
        QCoreApplication* app = QCoreApplication::instance();
        if (endsSession && app)
            QMetaObject::invokeMethod(app, &endIdleWorkersThenReturnMemory, Qt::QueuedConnection);
        else
            returnFreedHeapMemory();
    });
}

// Once no hold is left: the releases held, and with them the end of a
// session that ended meanwhile. Held releases are a sign-out's, and end the
// session themselves. A session that ends with none held (a till's, whose
// lists never grew long enough to be released on a worker, or one whose
// sign-in expired) ends its idle workers all the same.
void startHeldReleases() {
    std::vector<std::function<void()>> due;
    bool endsSession = false;
    {
        HeldReleases& releases = held();
        const QMutexLocker locker(&releases.lock);
        if (releases.holds > 0) return;
        due.swap(releases.holders);
        endsSession = std::exchange(releases.sessionEnded, false) || !due.empty();
    }
    startRelease(std::move(due), endsSession);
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
            {
                HeldReleases& releases = held();
                const QMutexLocker locker(&releases.lock);
                --releases.holds;
            }
            startHeldReleases();
        });
    });
}

void endSession() {
    {
        HeldReleases& releases = held();
        const QMutexLocker locker(&releases.lock);
        releases.sessionEnded = true;
    }
    startHeldReleases();
}

void waitForEndingWorkers() {
    std::future<void>& ending = endingWorkers();
    if (ending.valid()) ending.wait();
}

void returnFreedMemoryLater() {
    QThreadPool::globalInstance()->start(returnFreedHeapMemory);
}

}  // namespace ReplyWorker
