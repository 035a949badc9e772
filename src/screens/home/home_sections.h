#pragma once

#include <functional>

class FinancialDashboardModel;
class InventoryActions;
class QWidget;

// The pages of the main window's five sections and the models its header
// and floating button use. Each area puts its own here; the window creates
// each page once, the first time the user may see its section.
// Each page is built straight under the window's page stack (`parent`): a
// page built without one and moved in afterwards has every one of its widgets
// styled twice, a frame-long stall per section just after signing in.
struct HomeSections {
    std::function<QWidget*(QWidget* parent)> sales;
    // Given the callback that the stock page calls whenever its inner tab changes.
    std::function<QWidget*(std::function<void()> onInnerTabChanged, QWidget* parent)> products;
    std::function<QWidget*(QWidget* parent)> customers;
    std::function<QWidget*(QWidget* parent)> financial;
    std::function<QWidget*(QWidget* parent)> settings;
    std::function<InventoryActions*()> inventory;
    // May give null: the refresh button then only shows its message.
    std::function<FinancialDashboardModel*()> financialModel;

    // What the program uses.
    static HomeSections defaults();
};
