/*
 * Opens the category edit form inside the stock side panel, with no header, but only for users who
 * may manage categories. The builder lambda owns its own copy of the category and creates a new
 * CategoryEditScreen wired to the panel's onSuccess.
 */
#include "screens/categories/category_edit_sidebar.h"

#include "models/category.h"
#include "screens/categories/category_edit_screen.h"
#include "screens/categories/category_rights.h"
#include "screens/products/stock_side_panel.h"

QCoro::Task<std::optional<bool>> showCategoryEditSidebar(QWidget* context, Category category) {
    // A refused user has already been told why by allowedOrTold and gets none, the same as a
    // dismissed panel.
    if (!category_rights::allowedOrTold(context)) co_return std::nullopt;
    // Bound to locals: GCC 12 mishandles temporaries built inside co_await.
    StockFormBuilder build =
        [category = std::move(category)](std::function<void()> onSuccess) -> QWidget* {
        return new CategoryEditScreen(category, std::move(onSuccess));
    };
    const std::optional<StockPanelHeader> header;
    const QString name = QStringLiteral("categoryEditPanel");
    co_return co_await showStockSidePanel(context, std::move(build), header, name);
}
