/*
 * Runs a task that nobody awaits through a wrapper that catches its failure with attempt() and
 * logs it under the tag.
 */
#include "utils/outcome.h"

#include <QDebug>

void startDetached(QCoro::Task<> task, const QString& tag) {
    auto run = [](QCoro::Task<> t, QString tag) -> QCoro::Task<> {
        const Outcome<void> ran = co_await attempt(std::move(t));
        if (!ran.ok()) qWarning().noquote() << "❌" << tag << ran.error();
    };
    auto running = run(std::move(task), tag);
    Q_UNUSED(running);
}
