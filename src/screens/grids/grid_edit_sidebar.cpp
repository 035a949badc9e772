#include "screens/grids/grid_edit_sidebar.h"

#include "models/product_grid.h"
#include "screens/grids/grid_edit_screen.h"
#include "screens/products/stock_side_panel.h"

QCoro::Task<std::optional<bool>> showGridEditSidebar(QWidget* context, ProductGrid grid) {
    return showStockSidePanel(
        context,
        [grid = std::move(grid)](std::function<void()> onSuccess) -> QWidget* {
            return new GridEditScreen(grid, std::move(onSuccess));
        },
        std::nullopt, QStringLiteral("gridEditPanel"));
}
