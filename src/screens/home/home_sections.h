#pragma once

#include <functional>

class FinancialDashboardModel;
class InventoryActions;
class QWidget;

// The pages of the main window's five sections and the models its header
// and floating button use. Each area puts its own here; the window creates
// each page once, the first time the user may see its section.
struct HomeSections {
    std::function<QWidget*()> sales;
    // Given the callback that the stock page calls whenever its inner tab changes.
    std::function<QWidget*(std::function<void()> onInnerTabChanged)> products;
    std::function<QWidget*()> customers;
    std::function<QWidget*()> financial;
    std::function<QWidget*()> settings;
    std::function<InventoryActions*()> inventory;
    // May give null: the refresh button then only shows its message.
    std::function<FinancialDashboardModel*()> financialModel;

    // What the program uses.
    static HomeSections defaults();
};
