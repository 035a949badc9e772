/*
 * Adapts the app-wide FinancialProvider to the FinancialDashboardModel interface through one
 * function-local static, whose methods fetch the provider again on each call and pass
 * loadDashboard's refresh flag through unchanged.
 */
#include "screens/financial/financial_dashboard_refresh.h"

#include "providers/financial_provider.h"
#include "providers/provider_registry.h"
#include "screens/financial/financial_dashboard_model.h"

namespace {

class ProviderDashboardModel : public FinancialDashboardModel {
public:
    ChangeNotifier* notifier() override { return provider<FinancialProvider>(); }
    bool isLoading() const override { return provider<FinancialProvider>()->isLoading(); }
    QCoro::Task<> loadDashboard(bool refresh) override {
        return provider<FinancialProvider>()->loadDashboard(refresh);
    }
};

}  // namespace

FinancialDashboardModel* financialDashboardModel() {
    static ProviderDashboardModel model;
    return &model;
}
