#pragma once

#include <qcoro/qcorotask.h>

// The background stock checks. This build has none: each operation only
// records "background_checks_enabled" as false in the preference store. A
// failure of the store is logged and never reaches the caller.
class StockCheckService {
public:
    StockCheckService() = delete;

    static QCoro::Task<> initialize();
    static QCoro::Task<> schedulePeriodicChecks();
    static QCoro::Task<> cancelPeriodicChecks();
};
