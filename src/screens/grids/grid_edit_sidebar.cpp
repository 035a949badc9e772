#include "screens/grids/grid_edit_sidebar.h"

#include "models/product_grid.h"
#include "screens/common/placeholder_page.h"
#include "screens/products/stock_side_panel.h"

QCoro::Task<std::optional<bool>> showGridEditSidebar(QWidget* context, ProductGrid grid) {
    return showStockSidePanel(
        context,
        [grid = std::move(grid)](std::function<void()> onSuccess) -> QWidget* {
            // PLACEHOLDER until the grid form arrives: it saves nothing.
            Q_UNUSED(onSuccess);
            Q_UNUSED(grid);
            return new PlaceholderPage(QStringLiteral("Editar Grade"));
        },
        std::nullopt, QStringLiteral("gridEditPanel"));
}
