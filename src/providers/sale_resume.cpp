#include "providers/sale_resume.h"

#include <limits>

#include "models/sellable_price.h"
#include "providers/sales_provider.h"
#include "utils/app_exception.h"
#include "utils/json_readers.h"
#include "utils/json_type_error.h"
#include "utils/money.h"
#include "utils/ordered_json.h"

namespace {

// The value's text form read as a number with a point; `fallback` when
// absent, null or unreadable.
double numberText(const OrderedJson* value, double fallback) {
    if (!value || value->isNull()) return fallback;
    return json_read::parseDecimalNumber(json_read::textForm(*value)).value_or(fallback);
}

// A line's price: as numberText, except that a value which is there and
// reads as no number is not taken as 0 (a free line) but as not-a-number.
double priceText(const OrderedJson* value) {
    if (!value || value->isNull()) return 0;
    const QString text = json_read::textForm(*value);
    if (text.trimmed().isEmpty()) return 0;
    return json_read::parseDecimalNumber(text).value_or(std::numeric_limits<double>::quiet_NaN());
}

}  // namespace

ResumedSale ResumedSale::fromJson(const OrderedJson& data) {
    const OrderedJson* id = data.isObject() ? data.find(u"id") : nullptr;
    if (!id || id->isNull())
        throw AppException(QStringLiteral("Dados da venda não encontrados ou inválidos"));
    ResumedSale sale;
    sale.idText = json_read::textForm(*id);
    if (const OrderedJson* items = data.find(u"items"); items && items->isArray()) {
        for (const OrderedJson& element : items->elements()) {
            if (!element.isObject())
                throw JsonTypeError(QStringLiteral("items"), element.typeName(),
                                    QStringLiteral("Map<String, dynamic>"));
            StrictReader in(element);
            SaleItem line;
            line.productId = in.optionalInteger("product_id").value_or(0);
            line.productName =
                in.optionalString("product_name").value_or(QStringLiteral("Produto"));
            line.quantity = numberText(element.find(u"quantity"), 1);
            line.unitPrice = priceText(element.find(u"unit_price"));
            line.barcode = in.optionalString("product_barcode");
            sale.lines.append(line);
        }
    }
    // The cart takes no line without a price it can charge: the sale is not
    // resumed short of a line, which would charge less than was sold.
    for (const SaleItem& line : std::as_const(sale.lines))
        if (!isSellablePrice(line.unitPrice))
            throw AppException(
                QStringLiteral("Preço inválido no item \"%1\": a venda não pode ser retomada.")
                    .arg(line.productName));
    sale.discount = Money::fromDouble(numberText(data.find(u"discount_amount"), 0));
    sale.additionalAmount = Money::fromDouble(numberText(data.find(u"additional_amount"), 0));
    return sale;
}

void replaceCart(SalesProvider& cart, const ResumedSale& sale) {
    // clearCart leaves store-credit mode, so no credit check can hold a line back.
    cart.clearCart();
    for (const SaleItem& line : sale.lines) cart.addItem(line);
    if (sale.discount.isPositive()) cart.setDiscount(sale.discount);
    if (sale.additionalAmount.isPositive()) cart.setAdditionalAmount(sale.additionalAmount);
}
