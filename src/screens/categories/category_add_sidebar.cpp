#include "screens/categories/category_add_sidebar.h"

#include "screens/common/placeholder_page.h"
#include "screens/products/stock_side_panel.h"

QCoro::Task<std::optional<bool>> showCategoryAddSidebar(QWidget* context) {
    return showStockSidePanel(
        context,
        [](std::function<void()> onSuccess) -> QWidget* {
            // PLACEHOLDER until the category form arrives: it saves nothing.
            Q_UNUSED(onSuccess);
            return new PlaceholderPage(QStringLiteral("Nova Categoria"));
        },
        std::nullopt, QStringLiteral("categoryAddPanel"));
}
