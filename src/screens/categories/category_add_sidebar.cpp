/*
 * Opens the new-category form in the stock side panel. When category_rights refuses, it yields
 * none without opening a panel. Otherwise it yields whatever showStockSidePanel returns.
 */
#include "screens/categories/category_add_sidebar.h"

#include "screens/categories/category_add_screen.h"
#include "screens/categories/category_rights.h"
#include "screens/products/stock_side_panel.h"

QCoro::Task<std::optional<bool>> showCategoryAddSidebar(QWidget* context) {
    if (!category_rights::allowedOrTold(context)) co_return std::nullopt;
    // Bound to locals: GCC 12 mishandles temporaries built inside co_await.
    StockFormBuilder build = [](std::function<void()> onSuccess) -> QWidget* {
        return new CategoryAddScreen(std::move(onSuccess));
    };
    // Left empty, so the panel gets no custom header.
    const std::optional<StockPanelHeader> header;
    const QString name = QStringLiteral("categoryAddPanel");
    co_return co_await showStockSidePanel(context, std::move(build), header, name);
}
