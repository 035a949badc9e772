#include "services/reply_worker.h"

#include <qcoro/qcorosignal.h>
#include <QFuture>
#include <QFutureWatcher>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <memory>

#if defined(__GLIBC__)
#include <malloc.h>  // malloc_trim
#endif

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
    co_await qCoro(&watcher, &QFutureWatcher<void>::finished);
    if (*failure) std::rethrow_exception(*failure);
}

namespace {

void returnFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace

void release(std::function<void()> holder) {
    // The pool runs the holder, which frees the value, and then drops it,
    // both on the worker, which then gives the memory back.
    QThreadPool::globalInstance()->start([holder = std::move(holder)]() mutable {
        holder();
        holder = nullptr;
        returnFreedMemory();
    });
}

void returnFreedMemoryLater() {
    QThreadPool::globalInstance()->start(returnFreedMemory);
}

}  // namespace ReplyWorker
