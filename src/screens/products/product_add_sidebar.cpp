/*
 * Opens the stock side panel with a new ProductAddScreen; the factory passes on the onSuccess
 * callback that the panel supplies.
 */
#include "screens/products/product_add_sidebar.h"

#include "screens/products/product_add_screen.h"
#include "screens/products/stock_side_panel.h"

QCoro::Task<std::optional<bool>> showProductAddSidebar(QWidget* context) {
    return showStockSidePanel(
        context,
        [](std::function<void()> onSuccess) -> QWidget* {
            return new ProductAddScreen(std::move(onSuccess));
        },
        StockPanelHeader{QStringLiteral("add_shopping_cart"), QStringLiteral("Novo Produto"),
                         QStringLiteral("Preencha as informações do produto")},
        QStringLiteral("productAddPanel"));
}
