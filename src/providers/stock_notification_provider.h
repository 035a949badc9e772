#pragma once

#include <qcoro/qcorotask.h>

#include "providers/change_notifier.h"

// The app-wide observable model of the stock alerts: their options and the
// state of the low-stock and expiry checks.
class StockNotificationProvider : public ChangeNotifier {
    Q_OBJECT
public:
    StockNotificationProvider() = default;

    // Loads the alert options and runs the checks that are due; no failure
    // reaches the caller, and it may run many times in a run.
    QCoro::Task<> init();

    // How many times init has run to its end (the start screen asks once per
    // showing of the main window).
    int initCount() const { return m_initCount; }

private:
    int m_initCount = 0;
};
