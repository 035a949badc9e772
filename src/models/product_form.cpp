/*
 * Turns the texts of the new-product and edit forms into a Product and back. Typing filters keep
 * or refuse each edit, live normalisers reformat the name and description, and readers parse
 * prices, weights and counts. The save checks and buildProduct go through the same readers, so a
 * text is read the same way when checked and when built. buildProduct itself never fails:
 * unreadable text falls back to 0 or absent, so only the checks refuse it. valuesOf and the
 * formatters give the edit form's start texts, in forms that buildProduct maps back to absent
 * where a field was absent.
 */
#include "models/product_form.h"

#include "utils/money.h"
#include "utils/text_utils.h"

namespace product_form {

namespace {

// Splits off trailing white space; the normalisers would drop it at once.
std::pair<QString, QString> splitTail(const QString& text) {
    // Walks back over trailing white space: "Arroz \n" gives head "Arroz" and tail " \n".
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace()) --end;
    return {text.left(end), text.mid(end)};
}

// Blank text becomes absent, anything else its trimmed form.
std::optional<QString> optionalText(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

bool isBlank(const QString& text) {
    return text.trimmed().isEmpty();
}

// Whether the text is (or is on its way to) an amount with `decimals` decimals.
bool reads(const QString& text, int decimals) {
    // A Partial reading also passes, so text still on its way to an amount is kept while typing;
    // only Refused rejects the edit.
    return money::readTyped(text, decimals).state != money::TypedAmount::State::Refused;
}

// Only the exact "yyyy-MM-dd" pattern reads; any other shape, or an impossible day such as month
// 13, gives none, so the product is built without an expiry.
std::optional<DateTime> readExpiry(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    const QDate date = QDate::fromString(trimmed, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid()) return std::nullopt;
    return DateTime::local(date.year(), date.month(), date.day());
}

}  // namespace

TextEditValue filterPrice(const TextEditValue& oldValue, const TextEditValue& newValue) {
    // A refused edit returns the old value whole, so the text and its selection stay as they were.
    return reads(newValue.text, 2) ? newValue : oldValue;
}

TextEditValue filterWeight(const TextEditValue& oldValue, const TextEditValue& newValue) {
    return reads(newValue.text, kWeightDecimals) ? newValue : oldValue;
}

// The old value is unused: the new text is rebuilt from its allowed characters, so a paste is
// cleaned rather than refused.
TextEditValue filterBatch(const TextEditValue&, const TextEditValue& newValue) {
    const QString& text = newValue.text;
    const auto allowed = [](QChar c) {
        return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
    };
    QString out;
    for (QChar c : text)
        if (allowed(c)) out.append(c);
    out.truncate(kBatchMaxLength);
    // An offset moves left by the characters dropped before it.
    const auto map = [&](int offset) {
        int kept = 0;
        // With text "ab-c" and the caret at 4, three allowed characters precede it, so the caret
        // lands at 3 in "abc".
        for (int i = 0; i < std::min<int>(offset, int(text.size())); ++i)
            if (allowed(text.at(i))) ++kept;
        // Truncation to 15 characters can leave kept characters past the end, so the offset is
        // clamped to the new length.
        return std::min(kept, int(out.size()));
    };
    return {out, map(newValue.selectionBase), map(newValue.selectionExtent), -1, -1};
}

// "arroz  " becomes the normalised "arroz" plus one blank; all-blank text gives an empty result,
// so leading blanks never survive.
QString liveName(const QString& text) {
    const auto [head, tail] = splitTail(text);
    const QString formatted = TextUtils::formatProductName(head);
    if (formatted.isEmpty() || tail.isEmpty()) return formatted;
    return formatted + QLatin1Char(' ');
}

QString liveDescription(const QString& text) {
    const auto [head, tail] = splitTail(text);
    const QString formatted = TextUtils::formatDescription(head);
    if (formatted.isEmpty() || tail.isEmpty()) return formatted;
    // A line break typed at the end starts a new line; blanks become one.
    return formatted +
           (tail.contains(QLatin1Char('\n')) ? QStringLiteral("\n") : QStringLiteral(" "));
}

std::optional<Money> readPrice(const QString& text) {
    const std::optional<qint64> cents = money::typedCents(text);
    if (!cents) return std::nullopt;
    return Money::fromCents(*cents);
}

// The units count thousandths of a kilogram, as the division by 1000 shows: "0,5" reads as 500
// units, giving 0.5.
std::optional<double> readWeight(const QString& text) {
    using State = money::TypedAmount::State;
    const money::TypedAmount read = money::readTyped(text, kWeightDecimals);
    // "," or "." alone is on its way to a weight, not one.
    const QString trimmed = text.trimmed();
    const bool bareSeparator = trimmed == QLatin1String(",") || trimmed == QLatin1String(".");
    // A Partial reading still yields its units, except a bare separator, which would otherwise
    // read as a weight.
    if (read.state == State::Amount || (read.state == State::Partial && !bareSeparator))
        return double(read.units) / 1000.0;
    return std::nullopt;
}

std::optional<qint64> readWhole(const QString& text) {
    bool ok = false;
    // A plain whole number only: a grouped "1.000", decimals and values beyond qint64 give none,
    // while a sign such as "-5" reads and is left to the checks.
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok) return std::nullopt;
    return value;
}

std::optional<QString> checkName(const QString& text) {
    if (isBlank(text)) return QStringLiteral("Nome é obrigatório");
    return std::nullopt;
}

// On Create a blank price is allowed and built as the default Money; on Edit it is refused. Zero
// passes, only a negative or unreadable amount is refused.
std::optional<QString> checkPurchasePrice(const QString& text, Mode mode) {
    if (isBlank(text)) {
        if (mode == Mode::Create) return std::nullopt;
        return QStringLiteral("Preço inválido");
    }
    const std::optional<Money> price = readPrice(text);
    if (!price || price->isNegative()) return QStringLiteral("Preço inválido");
    return std::nullopt;
}

std::optional<QString> checkSalePrice(const QString& text, Mode mode) {
    // The edit form has one message for every failure; the new-product form tells blank apart from
    // a zero, negative or unreadable price.
    if (mode == Mode::Edit) {
        const std::optional<Money> price = isBlank(text) ? std::nullopt : readPrice(text);
        if (!price || !price->isPositive()) return QStringLiteral("Preço obrigatório");
        return std::nullopt;
    }
    if (isBlank(text)) return QStringLiteral("Preço de venda é obrigatório");
    const std::optional<Money> price = readPrice(text);
    if (!price || !price->isPositive()) return QStringLiteral("Preço deve ser maior que zero");
    return std::nullopt;
}

namespace {
// Blank passes on Create because buildProduct stores 0; unreadable or negative text is refused in
// both modes.
std::optional<QString> checkCount(const QString& text, Mode mode, const QString& message) {
    if (isBlank(text)) {
        if (mode == Mode::Create) return std::nullopt;
        return message;
    }
    const std::optional<qint64> value = readWhole(text);
    if (!value || *value < 0) return message;
    return std::nullopt;
}
}  // namespace

std::optional<QString> checkStockQuantity(const QString& text, Mode mode) {
    return checkCount(text, mode, QStringLiteral("Quantidade inválida"));
}

std::optional<QString> checkMinStock(const QString& text, Mode mode) {
    return checkCount(text, mode, QStringLiteral("Valor inválido"));
}

std::optional<QString> checkMaxStock(const QString& text, const QString& minText) {
    if (isBlank(text)) return std::nullopt;
    // An unreadable minimum counts as 0 here. With min "10" and max "5" the message names 10; a
    // maximum equal to the minimum passes.
    const qint64 min = readWhole(minText).value_or(0);
    const std::optional<qint64> max = readWhole(text);
    if (!max || *max < min)
        return QStringLiteral("Deve ser maior que estoque mínimo (%1)").arg(min);
    return std::nullopt;
}

QString formatExpiry(const QDate& date) {
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}
QDate firstExpiryDay(const QDate& today) {
    return today;
}
QDate lastExpiryDay(const QDate& today) {
    // The picker spans from today to 3650 days ahead and opens 30 days ahead.
    return today.addDays(3650);
}
QDate defaultExpiryOpeningDay(const QDate& today) {
    return today.addDays(30);
}

// The id, SKU, supplier and timestamps are left absent for the backend to assign.
Product buildProduct(const Values& v) {
    Product p;
    p.name = v.name.trimmed();
    p.description = optionalText(v.description);
    p.barcode = optionalText(v.barcode);
    p.categoryId = v.categoryId;
    // An unreadable price becomes the default Money, converted through ProductPrice's Money
    // constructor.
    p.purchasePrice = readPrice(v.purchasePrice).value_or(Money());
    p.salePrice = readPrice(v.salePrice).value_or(Money());
    p.stockQuantity = isBlank(v.stockQuantity) ? 0 : readWhole(v.stockQuantity).value_or(0);
    p.minStock = isBlank(v.minStock) ? 0 : readWhole(v.minStock).value_or(0);
    // Blank or unreadable maximum stock stays absent rather than 0, so no limit is stored.
    p.maxStock = isBlank(v.maxStock) ? std::nullopt : readWhole(v.maxStock);
    p.weight = isBlank(v.weight) ? std::nullopt : readWeight(v.weight);
    p.dimensions = optionalText(v.dimensions);
    p.notes = optionalText(v.notes);
    p.enderecoEstoque = optionalText(v.stockLocation);
    p.expiryDate = readExpiry(v.expiryDate);
    p.batchNumber = optionalText(v.batchNumber);
    // An empty picture path counts as no picture.
    p.photoPath = v.photoPath && !v.photoPath->isEmpty() ? v.photoPath : std::nullopt;
    p.isActive = v.isActive;
    p.isKit = v.isKit;
    p.hasGrid = v.hasGrid;
    return p;
}

Product buildEditedProduct(const Values& values, const Product& original, const DateTime& now) {
    // Everything the form shows comes from the form; only backend-assigned fields are carried over
    // from the original.
    Product p = buildProduct(values);
    p.id = original.id;
    p.sku = original.sku;
    p.supplierId = original.supplierId;
    p.createdAt = original.createdAt;
    p.updatedAt = now;
    return p;
}

QString formatPrice(const ProductPrice& price) {
    return QString::number(price.number(), 'f', 2);
}

QString formatWeight(double weight) {
    // Three decimals at most, the most the field takes, and a comma: written
    // with a point, "0.125" would read back as 125 kg.
    QString text = QString::number(weight, 'f', kWeightDecimals);
    while (text.endsWith(QLatin1Char('0')) && !text.endsWith(QLatin1String(".0"))) text.chop(1);
    // 2.0 is written "2.000", loses zeros down to "2.0" (the ".0" stop keeps one decimal) and ends
    // as "2,0".
    text.replace(QLatin1Char('.'), QLatin1Char(','));
    return text;
}

Values valuesOf(const Product& product) {
    Values v;
    v.name = product.name;
    v.description = product.description.value_or(QString());
    v.barcode = product.barcode.value_or(QString());
    v.purchasePrice = formatPrice(product.purchasePrice);
    v.salePrice = formatPrice(product.salePrice);
    v.stockQuantity = QString::number(product.stockQuantity);
    v.minStock = QString::number(product.minStock);
    // An absent maximum or weight opens as empty text, which buildProduct turns back into absent.
    v.maxStock = product.maxStock ? QString::number(*product.maxStock) : QString();
    v.weight = product.weight ? formatWeight(*product.weight) : QString();
    v.dimensions = product.dimensions.value_or(QString());
    v.notes = product.notes.value_or(QString());
    v.stockLocation = product.enderecoEstoque.value_or(QString());
    // The expiry is rebuilt from its local year, month and day, the same form readExpiry accepts.
    v.expiryDate = product.expiryDate
                       ? formatExpiry(QDate(product.expiryDate->year(), product.expiryDate->month(),
                                            product.expiryDate->day()))
                       : QString();
    v.batchNumber = product.batchNumber.value_or(QString());
    v.categoryId = product.categoryId;
    v.isActive = product.isActive;
    v.isKit = product.isKit;
    v.hasGrid = product.hasGrid;
    v.photoPath =
        product.photoPath && !product.photoPath->isEmpty() ? product.photoPath : std::nullopt;
    return v;
}

}  // namespace product_form
