/*
 * Opens the new-grid form in the stock side panel once the rights check passes. Otherwise it ends
 * with none. The builder makes a GridAddScreen around the success callback the panel passes in.
 */
#include "screens/grids/grid_add_sidebar.h"

#include "screens/categories/category_rights.h"
#include "screens/grids/grid_add_screen.h"
#include "screens/products/stock_side_panel.h"

QCoro::Task<std::optional<bool>> showGridAddSidebar(QWidget* context) {
    if (!category_rights::allowedOrTold(context)) co_return std::nullopt;
    // Bound to locals: GCC 12 mishandles temporaries built inside co_await.
    StockFormBuilder build = [](std::function<void()> onSuccess) -> QWidget* {
        return new GridAddScreen(std::move(onSuccess));
    };
    // No header is given: the panel receives an empty optional.
    const std::optional<StockPanelHeader> header;
    const QString name = QStringLiteral("gridAddPanel");
    co_return co_await showStockSidePanel(context, std::move(build), header, name);
}
