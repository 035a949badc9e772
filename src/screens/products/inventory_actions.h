#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <optional>

class QWidget;

// What the main window uses of the inventory models and their panels and
// sheets: reloads, the new-category and new-grid panels, the filter sheets.
// The inventory area implements it over its observable models.
class InventoryActions {
public:
    virtual ~InventoryActions() = default;

    // Reloads the product list from its first page, not awaited.
    virtual void reloadProducts() = 0;
    // Reloads the list behind one inner tab of the stock page (products: all
    // of them; categories; grids; stock movements from the first page) and
    // gives the error text its model holds at the end, or none.
    virtual QCoro::Task<std::optional<QString>> reloadTab(int tab) = 0;

    // The new-category and new-grid side panels: true when one was saved.
    virtual QCoro::Task<std::optional<bool>> showCategoryAddSidebar(QWidget* context) = 0;
    virtual QCoro::Task<std::optional<bool>> showGridAddSidebar(QWidget* context) = 0;
    virtual QCoro::Task<> loadCategories() = 0;
    virtual QCoro::Task<> loadGrids() = 0;

    // The stock filter and the stock-movement filter sheets.
    virtual void showStockFilterSheet(QWidget* context) = 0;
    virtual void showMovementFilterSheet(QWidget* context) = 0;
};
