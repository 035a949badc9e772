/*
 * Converts one stock movement between the backend's JSON object and StockMovement, and tells
 * entries from exits. fromJson reads numbers, ids and the timestamp through a strict reader, and
 * free texts through a second reader over the same map. toJson writes the same keys back in that
 * order, with empty optionals written as null.
 */
#include "models/stock_movement.h"

#include "utils/json_readers.h"
#include "utils/json_write.h"
#include "utils/ordered_json.h"

StockMovement StockMovement::fromJson(const OrderedJson& map) {
    StrictReader in(map);
    StockMovement m;
    m.id = in.requiredWholeNumberText("id");
    m.companyId = in.requiredWholeNumberText("company_id");
    m.productId = in.requiredWholeNumberText("product_id");
    m.variationId = in.optionalWholeNumberText("variation_id");
    // When "movement_type" is absent, movementType stays empty, and isIncrease then answers false,
    // since it matches neither "in" nor "adjustment".
    if (const OrderedJson* type = in.present("movement_type"))
        m.movementType = json_read::textForm(*type);
    m.quantity = in.requiredWholeNumberText("quantity");
    m.previousQuantity = in.requiredWholeNumberText("previous_quantity");
    m.newQuantity = in.requiredWholeNumberText("new_quantity");
    // Free-text fields go through this separate reader, while the numeric and date fields stay
    // with the strict one above.
    TextFormReader text(map);
    m.reason = text.text("reason");
    m.referenceId = in.optionalWholeNumberText("reference_id");
    m.referenceType = text.text("reference_type");
    m.userId = in.requiredWholeNumberText("user_id");
    m.createdAt = in.requiredDateTimeText("created_at");
    m.productName = text.text("product_name");
    m.productSku = text.text("product_sku");
    m.variationName = text.text("variation_name");
    m.userName = text.text("user_name");
    return m;
}

OrderedJson StockMovement::toJson() const {
    using json_write::orNull;
    OrderedJson out = OrderedJson::object();
    out.insert(QStringLiteral("id"), id);
    out.insert(QStringLiteral("company_id"), companyId);
    out.insert(QStringLiteral("product_id"), productId);
    // orNull turns an absent optional into JSON null, so the key is always written, whether the
    // value is there or not.
    out.insert(QStringLiteral("variation_id"), orNull(variationId));
    out.insert(QStringLiteral("movement_type"), movementType);
    out.insert(QStringLiteral("quantity"), quantity);
    out.insert(QStringLiteral("previous_quantity"), previousQuantity);
    out.insert(QStringLiteral("new_quantity"), newQuantity);
    out.insert(QStringLiteral("reason"), orNull(reason));
    out.insert(QStringLiteral("reference_id"), orNull(referenceId));
    out.insert(QStringLiteral("reference_type"), orNull(referenceType));
    out.insert(QStringLiteral("user_id"), userId);
    // created_at is always written, as ISO 8601 text and never null, because createdAt is not
    // optional.
    out.insert(QStringLiteral("created_at"), createdAt.toIso8601String());
    out.insert(QStringLiteral("product_name"), orNull(productName));
    out.insert(QStringLiteral("product_sku"), orNull(productSku));
    out.insert(QStringLiteral("variation_name"), orNull(variationName));
    out.insert(QStringLiteral("user_name"), orNull(userName));
    return out;
}

bool StockMovement::isIncrease() const {
    // "in" counts as an increase whatever the quantities are. "out", "transfer" and any other type
    // count only if they are "adjustment", which they are not, so they give false.
    if (movementType == u"in") return true;
    // For example, previous 10 and new 12 gives true; 12 to 10, or 10 to 10, gives false.
    return movementType == u"adjustment" && newQuantity > previousQuantity;
}
