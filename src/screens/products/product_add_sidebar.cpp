#include "screens/products/product_add_sidebar.h"

#include "screens/common/placeholder_page.h"
#include "screens/products/stock_side_panel.h"

QCoro::Task<std::optional<bool>> showProductAddSidebar(QWidget* context) {
    return showStockSidePanel(
        context,
        [](std::function<void()> onSuccess) -> QWidget* {
            Q_UNUSED(onSuccess);
            return new PlaceholderPage(QStringLiteral("Novo Produto"));
        },
        StockPanelHeader{QStringLiteral("add_shopping_cart"), QStringLiteral("Novo Produto"),
                         QStringLiteral("Preencha as informações do produto")},
        QStringLiteral("productAddPanel"));
}
