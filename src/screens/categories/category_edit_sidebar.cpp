#include "screens/categories/category_edit_sidebar.h"

#include "models/category.h"
#include "screens/common/placeholder_page.h"
#include "screens/products/stock_side_panel.h"

QCoro::Task<std::optional<bool>> showCategoryEditSidebar(QWidget* context, Category category) {
    return showStockSidePanel(
        context,
        [category = std::move(category)](std::function<void()> onSuccess) -> QWidget* {
            // PLACEHOLDER until the category form arrives: it saves nothing.
            Q_UNUSED(onSuccess);
            Q_UNUSED(category);
            return new PlaceholderPage(QStringLiteral("Editar Categoria"));
        },
        std::nullopt, QStringLiteral("categoryEditPanel"));
}
