/*
 * Starts a task that nobody awaits, inside a wrapper coroutine that logs the failure line and the
 * error when the task does not succeed.
 */
#include "utils/detached_task.h"

#include <QDebug>
#include <QString>

#include "utils/outcome.h"

namespace {

QCoro::Task<> runLogged(QCoro::Task<> task, QString failureLine) {
    const Outcome<void> done = co_await attempt(std::move(task));
    if (!done.ok()) qWarning().noquote() << failureLine << done.error();
}

}  // namespace

void runDetached(QCoro::Task<> task, const QString& failureLine) {
    auto running = runLogged(std::move(task), failureLine);
    // The wrapper's task is dropped unawaited on purpose.
    Q_UNUSED(running);
}
