#pragma once

#include <qcoro/qcorotask.h>

// The stock page's inner tabs, in their order.
enum class StockTab { Products = 0, Categories = 1, Grids = 2, Movements = 3 };

// What the main window uses of the stock page's state, reached through
// productsScreenKey(). The stock page implements it.
class ProductsScreenState {
public:
    virtual ~ProductsScreenState() = default;

    // The position of the selected inner tab (see StockTab).
    virtual int currentTabIndex() const = 0;
    // Opens the new-product panel; reloads all products when one was saved.
    virtual QCoro::Task<> openAddProductForm() = 0;
    // True while the spreadsheet export runs.
    virtual bool isExporting() const = 0;
    // The whole export with its own messages; nothing while one runs.
    virtual QCoro::Task<> exportToExcel() = 0;
};
