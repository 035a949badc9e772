/*
 * Decides whether a product's sale price can be sold, builds the texts shown for it and turns a
 * product into a cart line. isSellablePrice bounds a double by money::kMaxTypedCents, and
 * hasSellablePrice also checks the product's unreadable flag. saleItemOf carries an unreadable
 * price as NaN, so isSellablePrice refuses that line later.
 */
#include "models/sellable_price.h"

#include <cmath>
#include <limits>

#include "models/product.h"
#include "models/sale_item.h"
#include "utils/money.h"

bool isSellablePrice(double price) {
    // Compared as a double first: toCents reads what it cannot hold as 0.
    if (!std::isfinite(price) || price < 0 || price > double(money::kMaxTypedCents) / 100.0)
        return false;
    // This second check is made on the cents after conversion, which the double comparison above
    // cannot fully settle.
    return money::toCents(price) <= money::kMaxTypedCents;
}

bool hasSellablePrice(const Product& product) {
    return !product.salePriceUnreadable && isSellablePrice(product.salePrice.number());
}

QString invalidPriceText() {
    return QStringLiteral("Preço inválido");
}

QString salePriceText(const Product& product) {
    const std::optional<Money> amount = product.salePrice.amount();
    // Both a sellable price and a readable amount are needed; otherwise the text is "Preço
    // inválido".
    if (!hasSellablePrice(product) || !amount) return invalidPriceText();
    return amount->formatPoint();
}

QString unsellablePriceMessage(const QString& productName) {
    return QStringLiteral(
               "Preço inválido: o produto \"%1\" não pode ser vendido. Corrija o preço de venda "
               "no estoque.")
        .arg(productName);
}

SaleItem saleItemOf(const Product& product, double quantity) {
    // NaN fails isfinite, so an unreadable price can never pass isSellablePrice further on. A
    // product without an id gets productId 0.
    const double price = product.salePriceUnreadable ? std::numeric_limits<double>::quiet_NaN()
                                                     : product.salePrice.number();
    return SaleItem{.productId = product.id.value_or(0),
                    .productName = product.name,
                    .unitPrice = price,
                    .quantity = quantity,
                    .photoPath = product.photoPath,
                    .barcode = product.barcode,
                    .sku = product.sku};
}
