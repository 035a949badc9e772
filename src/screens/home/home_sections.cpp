/*
 * Fills the table of factories that the main window draws its sections from. Each page factory
 * creates its screen directly under the given parent, and the stock page also receives the
 * callback for its inner tab. The two model accessors hand out shared objects instead of new ones.
 */
#include "screens/home/home_sections.h"

#include "screens/customers/customers_screen.h"
#include "screens/financial/financial_dashboard_refresh.h"
#include "screens/financial/financial_screen.h"
#include "screens/products/inventory_actions.h"
#include "screens/products/products_screen.h"
#include "screens/products/stock_inventory_actions.h"
#include "screens/profile/profile_content_widget.h"
#include "screens/sales/sales_screen.h"
#include "screens/settings/settings_screen.h"
#include "screens/users/user_management_screen.h"

HomeSections HomeSections::defaults() {
    HomeSections sections;
    // PLACEHOLDERS for the areas not built yet: each replaces its page (and
    // models) here as it arrives.
    sections.sales = [](QWidget* parent) { return new SalesScreen(parent); };
    sections.products = [](std::function<void()> onInnerTabChanged, QWidget* parent) {
        return new ProductsScreen(std::move(onInnerTabChanged), parent);
    };
    sections.customers = [](QWidget* parent) { return new CustomersScreen(parent); };
    sections.financial = [](QWidget* parent) { return new FinancialScreen(parent); };
    sections.settings = [](QWidget* parent) { return new SettingsScreen(parent); };
    // A function-local static, so every call returns the same object: it is created on the first
    // call and owned by the program, never by the window.
    sections.inventory = []() -> InventoryActions* {
        static StockInventoryActions actions;
        return &actions;
    };
    sections.financialModel = [] { return financialDashboardModel(); };
    return sections;
}
