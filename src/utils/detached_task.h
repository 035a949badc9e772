#pragma once

#include <qcoro/qcorotask.h>

class QString;

// Runs a task nobody waits for to its end. A detached task has no caller to
// hand its failure to, so the failure is written to the console after
// `failureLine` instead of escaping the coroutine.
void runDetached(QCoro::Task<> task, const QString& failureLine);
