#pragma once

#include <qcoro/qcorotask.h>

class ChangeNotifier;

// What the main window's dashboard refresh button uses of the financial
// model: its loading flag, its change notifications and its reload.
class FinancialDashboardModel {
public:
    virtual ~FinancialDashboardModel() = default;

    // Emits changed() whenever the loading flag may have changed.
    virtual ChangeNotifier* notifier() = 0;
    virtual bool isLoading() const = 0;
    virtual QCoro::Task<> loadDashboard(bool refresh) = 0;
};
