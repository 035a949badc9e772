#include "screens/grids/grid_add_sidebar.h"

#include "screens/common/placeholder_page.h"
#include "screens/products/stock_side_panel.h"

QCoro::Task<std::optional<bool>> showGridAddSidebar(QWidget* context) {
    return showStockSidePanel(
        context,
        [](std::function<void()> onSuccess) -> QWidget* {
            // PLACEHOLDER until the grid form arrives: it saves nothing.
            Q_UNUSED(onSuccess);
            return new PlaceholderPage(QStringLiteral("Nova Grade"));
        },
        std::nullopt, QStringLiteral("gridAddPanel"));
}
