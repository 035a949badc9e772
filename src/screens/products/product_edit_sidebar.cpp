/*
 * Opens the product edit form inside the stock side panel, under a header naming the product, and
 * returns the panel's result.
 */
#include "screens/products/product_edit_sidebar.h"

#include "models/product.h"
#include "screens/products/product_edit_screen.h"
#include "screens/products/stock_side_panel.h"

QCoro::Task<std::optional<bool>> showProductEditSidebar(QWidget* context, Product product) {
    // The header reads product.name before the lambda below moves product into its capture.
    StockPanelHeader header{QStringLiteral("edit"), QStringLiteral("Editar Produto"), product.name};
    return showStockSidePanel(
        context,
        [product = std::move(product)](std::function<void()> onSuccess) -> QWidget* {
            return new ProductEditScreen(product, std::move(onSuccess));
        },
        std::move(header), QStringLiteral("productEditPanel"));
}
