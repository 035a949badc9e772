#include "screens/home/home_sections.h"

#include "screens/common/placeholder_page.h"
#include "screens/financial/financial_dashboard_refresh.h"
#include "screens/financial/financial_screen.h"
#include "screens/home/inventory_actions.h"
#include "screens/profile/profile_content_widget.h"
#include "screens/settings/settings_screen.h"
#include "screens/users/user_management_screen.h"

namespace {

// PLACEHOLDER until the inventory area arrives: nothing to reload, no panels,
// no filter sheets.
class PendingInventoryActions : public InventoryActions {
public:
    void reloadProducts() override {}
    QCoro::Task<std::optional<QString>> reloadTab(int) override { co_return std::nullopt; }
    QCoro::Task<std::optional<bool>> showCategoryAddSidebar(QWidget*) override {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<bool>> showGridAddSidebar(QWidget*) override {
        co_return std::nullopt;
    }
    QCoro::Task<> loadCategories() override { co_return; }
    QCoro::Task<> loadGrids() override { co_return; }
    void showStockFilterSheet(QWidget*) override {}
    void showMovementFilterSheet(QWidget*) override {}
};

}  // namespace

HomeSections HomeSections::defaults() {
    HomeSections sections;
    // PLACEHOLDERS for the areas not built yet: each replaces its page (and
    // models) here as it arrives.
    sections.sales = [] { return new PlaceholderPage(QStringLiteral("Vendas")); };
    sections.products = [](std::function<void()>) {
        return new PlaceholderPage(QStringLiteral("Estoque"));
    };
    sections.customers = [] { return new PlaceholderPage(QStringLiteral("Clientes")); };
    sections.financial = [] { return new FinancialScreen(); };
    sections.settings = [] { return new SettingsScreen(); };
    sections.inventory = []() -> InventoryActions* {
        static PendingInventoryActions actions;
        return &actions;
    };
    sections.financialModel = [] { return financialDashboardModel(); };
    return sections;
}
