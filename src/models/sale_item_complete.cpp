/*
 * Converts a saved sale line to and from OrderedJson and derives its displayed values. fromJson
 * reads through TextFormReader, with 0 for missing numbers and now for missing dates. toJson
 * writes each field back, with an absent name or SKU as null. totalPrice multiplies quantity by
 * unit price and turns the product into Money, and the display helpers use the product id when the
 * name is missing.
 */
#include "models/sale_item_complete.h"

#include "utils/json_readers.h"
#include "utils/json_write.h"
#include "utils/money.h"
#include "utils/ordered_json.h"

SaleItemComplete SaleItemComplete::fromJson(const OrderedJson& map) {
    TextFormReader in(map);
    SaleItemComplete item;
    item.id = in.integer("id").value_or(0);
    item.saleId = in.integer("sale_id").value_or(0);
    item.productId = in.integer("product_id").value_or(0);
    // Quantity and price stay doubles, so a weighed quantity or a third price decimal is kept.
    item.quantity = in.real("quantity").value_or(0.0);
    item.unitPrice = in.real("unit_price").value_or(0.0);
    item.createdAt = in.dateTimeOrNow("created_at");
    item.updatedAt = in.dateTimeOrNow("updated_at");
    item.productName = in.text("product_name");
    item.sku = in.text("sku");
    return item;
}

OrderedJson SaleItemComplete::toJson() const {
    OrderedJson out = OrderedJson::object();
    out.insert(QStringLiteral("id"), id);
    out.insert(QStringLiteral("sale_id"), saleId);
    out.insert(QStringLiteral("product_id"), productId);
    out.insert(QStringLiteral("quantity"), quantity);
    // The raw double is written back, so a third decimal of the price survives the round trip.
    out.insert(QStringLiteral("unit_price"), unitPrice);
    out.insert(QStringLiteral("created_at"), createdAt.toIso8601String());
    out.insert(QStringLiteral("updated_at"), updatedAt.toIso8601String());
    out.insert(QStringLiteral("product_name"), json_write::orNull(productName));
    out.insert(QStringLiteral("sku"), json_write::orNull(sku));
    return out;
}

QString SaleItemComplete::formattedUnitPrice() const {
    // The raw double goes through money::formatGuarded without first becoming Money.
    return money::formatGuarded(unitPrice);
}

Money SaleItemComplete::totalPrice() const {
    // Rounding happens once, on the product, rather than on the unit price before multiplying.
    return Money::fromDouble(quantity * unitPrice);
}

QString SaleItemComplete::formattedTotalPrice() const {
    return totalPrice().format();
}

QString SaleItemComplete::displayName() const {
    // Only a missing name falls back; a present empty name shows as empty. Product 42 with no name
    // shows "Produto #42".
    return productName ? *productName : QStringLiteral("Produto #") + QString::number(productId);
}

QString SaleItemComplete::displayInfo() const {
    // An empty SKU is treated like no SKU.
    if (sku && !sku->isEmpty()) return displayName() + QStringLiteral(" (SKU: ") + *sku + u')';
    return displayName();
}

QString SaleItemComplete::toString() const {
    return QStringLiteral(
               "SaleItemComplete(productName: %1, quantity: %2, unitPrice: %3, total: %4)")
        .arg(productName.value_or(QStringLiteral("null")),
             QString::fromLatin1(json_text::formatDouble(quantity)), formattedUnitPrice(),
             formattedTotalPrice());
}
