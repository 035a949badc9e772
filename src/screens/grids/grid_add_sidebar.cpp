#include "screens/grids/grid_add_sidebar.h"

#include "screens/grids/grid_add_screen.h"
#include "screens/products/stock_side_panel.h"

QCoro::Task<std::optional<bool>> showGridAddSidebar(QWidget* context) {
    return showStockSidePanel(
        context,
        [](std::function<void()> onSuccess) -> QWidget* {
            return new GridAddScreen(std::move(onSuccess));
        },
        std::nullopt, QStringLiteral("gridAddPanel"));
}
