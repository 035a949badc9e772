#include "screens/categories/category_edit_sidebar.h"

#include "models/category.h"
#include "screens/categories/category_edit_screen.h"
#include "screens/products/stock_side_panel.h"

QCoro::Task<std::optional<bool>> showCategoryEditSidebar(QWidget* context, Category category) {
    return showStockSidePanel(
        context,
        [category = std::move(category)](std::function<void()> onSuccess) -> QWidget* {
            return new CategoryEditScreen(category, std::move(onSuccess));
        },
        std::nullopt, QStringLiteral("categoryEditPanel"));
}
