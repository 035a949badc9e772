/*
 * Opens the edit form of one grid in the stock side panel once the rights check passes. The
 * builder owns the grid, and each GridEditScreen it makes receives its own copy together with the
 * panel's success callback.
 */
#include "screens/grids/grid_edit_sidebar.h"

#include "models/product_grid.h"
#include "screens/categories/category_rights.h"
#include "screens/grids/grid_edit_screen.h"
#include "screens/products/stock_side_panel.h"

QCoro::Task<std::optional<bool>> showGridEditSidebar(QWidget* context, ProductGrid grid) {
    if (!category_rights::allowedOrTold(context)) co_return std::nullopt;
    // Bound to locals: GCC 12 mishandles temporaries built inside co_await.
    StockFormBuilder build = [grid = std::move(grid)](std::function<void()> onSuccess) -> QWidget* {
        return new GridEditScreen(grid, std::move(onSuccess));
    };
    // No header is given: the panel receives an empty optional.
    const std::optional<StockPanelHeader> header;
    const QString name = QStringLiteral("gridEditPanel");
    co_return co_await showStockSidePanel(context, std::move(build), header, name);
}
