#pragma once

#include "screens/products/inventory_actions.h"

// The main window's stock actions over the inventory's observable models,
// side panels and filter sheets.
class StockInventoryActions : public InventoryActions {
public:
    void reloadProducts() override;
    QCoro::Task<std::optional<QString>> reloadTab(int tab) override;
    QCoro::Task<std::optional<bool>> showCategoryAddSidebar(QWidget* context) override;
    QCoro::Task<std::optional<bool>> showGridAddSidebar(QWidget* context) override;
    QCoro::Task<> loadCategories() override;
    QCoro::Task<> loadGrids() override;
    void showStockFilterSheet(QWidget* context) override;
    void showMovementFilterSheet(QWidget* context) override;
};
