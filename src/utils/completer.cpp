#include "utils/completer.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <algorithm>
#include <vector>

namespace {

// Waiters whose resumption is queued and not yet made, in order.
std::vector<std::coroutine_handle<>>& queued() {
    static std::vector<std::coroutine_handle<>> waiters;
    return waiters;
}

QPointer<QObject>& receiverSlot() {
    static QPointer<QObject> receiver;
    return receiver;
}

// Takes `waiter` off the queue; false when it was resumed already.
bool dequeue(std::coroutine_handle<> waiter) {
    auto& waiters = queued();
    const auto it = std::find(waiters.begin(), waiters.end(), waiter);
    if (it == waiters.end()) return false;
    waiters.erase(it);
    return true;
}

// The application is going and its loop has stopped for good: each waiter
// still queued is resumed now, with what it was completed with (the owners
// complete with no value when they go), so that it runs to its end. One may
// queue another as it ends.
void resumeQueued() {
    delete receiverSlot().data();
    auto& waiters = queued();
    while (!waiters.empty()) {
        const std::coroutine_handle<> waiter = waiters.front();
        waiters.erase(waiters.begin());
        waiter.resume();
    }
}

QObject* receiver() {
    QPointer<QObject>& slot = receiverSlot();
    if (!slot) {
        slot = new QObject();
        qAddPostRoutine(resumeQueued);
    }
    return slot;
}

}  // namespace

void resumeFromEventLoop(std::coroutine_handle<> waiter) {
    queued().push_back(waiter);
    QMetaObject::invokeMethod(
        receiver(),
        [waiter] {
            if (dequeue(waiter)) waiter.resume();
        },
        Qt::QueuedConnection);
}
