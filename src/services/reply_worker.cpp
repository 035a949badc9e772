#include "services/reply_worker.h"

#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <memory>
#include <qcoro/qcorofuture.h>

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
    co_await done;
    if (*failure) std::rethrow_exception(*failure);
}

void release(std::function<void()> holder) {
    // The pool runs the holder, which frees the value, and then drops it,
    // both on the worker.
    QThreadPool::globalInstance()->start(std::move(holder));
}

}  // namespace ReplyWorker
