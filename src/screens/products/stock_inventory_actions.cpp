/*
 * Implements the stock screen's InventoryActions by reaching the registered providers through
 * provider<T>() and by forwarding to the free functions that open side panels and filter sheets. A
 * reload either runs detached and only logs its failure, or returns the provider's error text to
 * the caller.
 */
#include "screens/products/stock_inventory_actions.h"

#include <QDebug>

#include "providers/categories_provider.h"
#include "providers/grids_provider.h"
#include "providers/products_provider.h"
#include "providers/provider_registry.h"
#include "providers/stock_movements_provider.h"
#include "screens/products/product_panels.h"
#include "screens/products/products_screen_state.h"
#include "screens/products/stock_filter_sheets.h"
#include "utils/app_exception.h"
#include "utils/outcome.h"

// Fire and forget: the coroutine runs without being awaited, attempt turns a failure of
// loadProducts(true) into an Outcome, and a failure is only logged.
void StockInventoryActions::reloadProducts() {
    auto run = []() -> QCoro::Task<> {
        const Outcome<void> loaded =
            co_await attempt(provider<ProductsProvider>()->loadProducts(true));
        if (!loaded.ok()) qWarning().noquote() << "❌ [HOME_SCREEN]" << loaded.error();
    };
    auto running = run();
    Q_UNUSED(running);
}

// Awaits the load of the provider behind the given tab, then returns that provider's error, or
// nullopt when there is none. A tab number outside StockTab loads nothing and also yields nullopt.
QCoro::Task<std::optional<QString>> StockInventoryActions::reloadTab(int tab) {
    switch (tab) {
        case int(StockTab::Products): {
            auto* model = provider<ProductsProvider>();
            co_await model->loadAllProducts();
            co_return model->error();
        }
        case int(StockTab::Categories): {
            auto* model = provider<CategoriesProvider>();
            co_await model->loadCategories();
            co_return model->error();
        }
        case int(StockTab::Grids): {
            auto* model = provider<GridsProvider>();
            co_await model->loadGrids();
            co_return model->error();
        }
        case int(StockTab::Movements): {
            auto* model = provider<StockMovementsProvider>();
            co_await model->loadMovements(true);
            co_return model->error();
        }
        default:
            co_return std::nullopt;
    }
}

// The leading :: selects the free function of the same name; without it the name would find this
// member, which would then call itself without end. The same applies to the other forwarders
// below.
QCoro::Task<std::optional<bool>> StockInventoryActions::showCategoryAddSidebar(QWidget* context) {
    return ::showCategoryAddSidebar(context);
}

QCoro::Task<std::optional<bool>> StockInventoryActions::showGridAddSidebar(QWidget* context) {
    return ::showGridAddSidebar(context);
}

QCoro::Task<> StockInventoryActions::loadCategories() {
    return provider<CategoriesProvider>()->loadCategories();
}

QCoro::Task<> StockInventoryActions::loadGrids() {
    return provider<GridsProvider>()->loadGrids();
}

void StockInventoryActions::showStockFilterSheet(QWidget* context) {
    ::showStockFilterSheet(context);
}

void StockInventoryActions::showMovementFilterSheet(QWidget* context) {
    ::showMovementFilterSheet(context);
}
