#include "screens/categories/category_add_sidebar.h"

#include "screens/categories/category_add_screen.h"
#include "screens/products/stock_side_panel.h"

QCoro::Task<std::optional<bool>> showCategoryAddSidebar(QWidget* context) {
    return showStockSidePanel(
        context,
        [](std::function<void()> onSuccess) -> QWidget* {
            return new CategoryAddScreen(std::move(onSuccess));
        },
        std::nullopt, QStringLiteral("categoryAddPanel"));
}
