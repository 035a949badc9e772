/*
 * Provides a product's expiry checks, its copy with selected fields changed, and its conversion to
 * and from the backend's map and JSON text. fromApiMap reads each key through KindReader and flags
 * a sale price that was no number. fillApiMap and writeApiJson write the same keys in the same
 * order, one into an OrderedJson and one straight to text, so a change to one must be made in the
 * other. toApiMap fills a cached object that already holds every key, and packTexts copies the
 * short texts of a loaded list into shared TextBlocks storage.
 */
#include "models/product.h"

#include <algorithm>
#include <tuple>
#include <type_traits>

#include "utils/json_readers.h"
#include "utils/json_text_writer.h"
#include "utils/json_write.h"
#include "utils/ordered_json.h"
#include "utils/text_blocks.h"

namespace {

// Thirty days in seconds, 30 × 86,400 = 2,592,000: the window before expiry that counts as near.
constexpr qint64 kNearExpirySeconds = 30 * 24 * 60 * 60;

// Reduced to the local calendar day, so a product that expires today is not yet expired at any
// hour of the day.
std::tuple<int, int, int> calendarDate(const DateTime& value) {
    const DateTime local = value.toLocal();
    return {local.year(), local.month(), local.day()};
}

// Leaves the field alone when the change holds no value, so copyWith replaces only the fields the
// caller set.
template <typename Field, typename T>
void replace(Field& field, const std::optional<T>& change) {
    if (change) field = *change;
}

// A sale price that is no number: absent, null, a truth value, a list, an
// object, or a text that is empty or holds no number. It still reads as 0,
// as every unreadable number does, but the shop never set that 0: the flag
// keeps such a product out of a cart. A 0 the backend sent ("0.00", 0) is a
// price like any other.
bool unreadablePrice(const OrderedJson& map, const char* key) {
    // A map that is not an object has no keys, so its price counts as unreadable.
    const OrderedJson* value = map.isObject() ? map.find(QLatin1StringView(key)) : nullptr;
    if (!value) return true;
    if (value->isNumber()) return false;
    // A text counts as a price only when it parses as a decimal number, so "0.00" is a price while
    // "" and "abc" are not.
    if (value->isString()) return !json_read::parseDecimalNumber(value->toString());
    return true;
}

}  // namespace

bool Product::isExpired() const {
    if (!expiryDate) return false;
    // The tuples compare year, then month, then day, so only a date before today's local date is
    // expired.
    return calendarDate(*expiryDate) < calendarDate(DateTime::now());
}

bool Product::isNearExpiry() const {
    if (!expiryDate) return false;
    // Near means before now plus 30 days and not yet expired; unlike isExpired this compares full
    // times, so a date 29 days and 23 hours ahead counts and one 30 days and 1 hour ahead does
    // not.
    return *expiryDate < DateTime::now().addSeconds(kNearExpirySeconds) && !isExpired();
}

// Starts from a full copy, so fields with no replace call here, such as sku, supplierId and
// createdAt, keep their values.
Product Product::copyWith(const ProductChanges& changes) const {
    Product copy = *this;
    replace(copy.id, changes.id);
    replace(copy.name, changes.name);
    replace(copy.description, changes.description);
    replace(copy.barcode, changes.barcode);
    replace(copy.categoryId, changes.categoryId);
    replace(copy.purchasePrice, changes.purchasePrice);
    replace(copy.salePrice, changes.salePrice);
    // A sale price the caller set is a real price, so the flag that keeps the product out of a
    // cart is cleared.
    if (changes.salePrice) copy.salePriceUnreadable = false;
    replace(copy.stockQuantity, changes.stockQuantity);
    replace(copy.minStock, changes.minStock);
    replace(copy.maxStock, changes.maxStock);
    replace(copy.photoPath, changes.photoPath);
    replace(copy.isActive, changes.isActive);
    replace(copy.isKit, changes.isKit);
    replace(copy.hasGrid, changes.hasGrid);
    replace(copy.weight, changes.weight);
    replace(copy.dimensions, changes.dimensions);
    replace(copy.notes, changes.notes);
    replace(copy.enderecoEstoque, changes.enderecoEstoque);
    replace(copy.expiryDate, changes.expiryDate);
    replace(copy.batchNumber, changes.batchNumber);
    replace(copy.updatedAt, changes.updatedAt);
    return copy;
}

// Forwards to ProductApiExtension, where the map reading and writing are done.
Product Product::fromApiMap(const OrderedJson& map) {
    return ProductApiExtension::fromApiMap(map);
}

OrderedJson Product::toApiMap() const {
    return ProductApiExtension::toApiMap(*this);
}

Product ProductApiExtension::fromApiMap(const OrderedJson& map) {
    KindReader in(map);
    Product p;
    p.id = in.integer("id");
    p.sku = in.text("sku");
    p.name = in.text("name");
    p.description = in.text("description");
    p.barcode = in.text("barcode");
    p.categoryId = in.integer("category_id");
    p.purchasePrice = ProductPrice::fromNumber(in.real("purchase_price"));
    p.salePrice = ProductPrice::fromNumber(in.real("sale_price"));
    // Checked on the raw map rather than on salePrice, since a sale price that does not read also
    // becomes 0 and only the raw value tells the two apart.
    p.salePriceUnreadable = unreadablePrice(map, "sale_price");
    p.stockQuantity = in.integer("stock_quantity");
    p.minStock = in.integer("min_stock");
    // Absent stays absent: "no maximum" must not come back as a maximum of 0.
    p.maxStock = in.optionalInteger("max_stock");
    p.photoPath = in.text("photo_path");
    p.supplierId = in.integer("supplier_id");
    p.isActive = in.flag("is_active");
    p.isKit = in.flag("is_kit");
    p.hasGrid = in.flag("has_grid");
    // Weight is read as optional too, so an absent weight stays absent and is written back as
    // null.
    p.weight = in.optionalReal("weight");
    p.dimensions = in.text("dimensions");
    p.notes = in.text("notes");
    p.enderecoEstoque = in.text("endereco_estoque");
    // Expiry is read as a date and the two timestamps as full date-times; both writers write them
    // back in the same forms.
    p.expiryDate = in.date("expiry_date");
    p.batchNumber = in.text("batch_number");
    p.createdAt = in.dateTime("created_at");
    p.updatedAt = in.dateTime("updated_at");
    return p;
}

namespace {

// Sets every key, on every call, in the backend's order.
OrderedJson fillApiMap(OrderedJson out, const Product& p) {
    using json_write::orNull;
    // The order of these inserts is the order of the keys in the object, and writeApiJson writes
    // the same order by hand.
    out.insert(QStringLiteral("id"), orNull(p.id));
    out.insert(QStringLiteral("sku"), orNull(p.sku));
    out.insert(QStringLiteral("name"), p.name);
    out.insert(QStringLiteral("description"), orNull(p.description));
    out.insert(QStringLiteral("barcode"), orNull(p.barcode));
    out.insert(QStringLiteral("category_id"), orNull(p.categoryId));
    out.insert(QStringLiteral("purchase_price"), p.purchasePrice.number());
    out.insert(QStringLiteral("sale_price"), p.salePrice.number());
    out.insert(QStringLiteral("stock_quantity"), p.stockQuantity);
    out.insert(QStringLiteral("min_stock"), p.minStock);
    out.insert(QStringLiteral("max_stock"), orNull(p.maxStock));
    out.insert(QStringLiteral("photo_path"), orNull(p.photoPath));
    out.insert(QStringLiteral("supplier_id"), orNull(p.supplierId));
    out.insert(QStringLiteral("is_active"), p.isActive);
    out.insert(QStringLiteral("is_kit"), p.isKit);
    out.insert(QStringLiteral("has_grid"), p.hasGrid);
    out.insert(QStringLiteral("weight"), orNull(p.weight));
    out.insert(QStringLiteral("dimensions"), orNull(p.dimensions));
    out.insert(QStringLiteral("notes"), orNull(p.notes));
    out.insert(QStringLiteral("endereco_estoque"), orNull(p.enderecoEstoque));
    // Expiry goes out as a date only, the two timestamps as full date-times, each as null when
    // absent.
    out.insert(QStringLiteral("expiry_date"), json_write::dateOrNull(p.expiryDate));
    out.insert(QStringLiteral("batch_number"), orNull(p.batchNumber));
    out.insert(QStringLiteral("created_at"), json_write::dateTimeOrNull(p.createdAt));
    out.insert(QStringLiteral("updated_at"), json_write::dateTimeOrNull(p.updatedAt));
    return out;
}

}  // namespace

OrderedJson ProductApiExtension::toApiMap(const Product& p) {
    // A copy of an object that already has every key, in order, gets each
    // value set in place instead of growing member by member.
    static const OrderedJson shape = [] {
        // Filling a default Product gives every key in order; each value is then set to null,
        // leaving only the keys and their order.
        OrderedJson keys = fillApiMap(OrderedJson::object(), Product{});
        const QList<OrderedJsonMember> members = keys.members();
        // members is a list taken before the loop, so inserting into keys does not change what the
        // loop walks.
        for (const OrderedJsonMember& member : members) keys.insert(member.first, OrderedJson());
        return keys;
    }();
    // fillApiMap takes the shape by value, so each call fills its own copy and the cached object
    // keeps only nulls.
    return fillApiMap(shape, p);
}

namespace {

// Writes an OptionalText quoted when set and as null when absent; as a non-template overload it is
// chosen before the template below.
void writeOrNull(JsonTextWriter& out, const OptionalText& value) {
    if (value)
        out.quoted(*value);
    else
        out.null();
}

// Picks the written form from the held type at compile time: texts quoted, doubles as reals, any
// other type as an integer.
template <typename T>
void writeOrNull(JsonTextWriter& out, const std::optional<T>& value) {
    if (!value) {
        out.null();
    } else if constexpr (std::is_same_v<T, QString>) {
        out.quoted(*value);
    } else if constexpr (std::is_same_v<T, double>) {
        out.real(*value);
    } else {
        out.integer(*value);
    }
}

}  // namespace

// Keys, order and number forms as fillApiMap sets them; the model tests hold
// both writers to the same text.
void ProductApiExtension::writeApiJson(const Product& p, JsonTextWriter& out) {
    // Writes the object as raw text, each key with its leading comma, so a member moved or dropped
    // here must be moved or dropped in fillApiMap as well.
    out.literal("{\"id\":");
    writeOrNull(out, p.id);
    out.literal(",\"sku\":");
    writeOrNull(out, p.sku);
    out.literal(",\"name\":");
    out.quoted(p.name);
    out.literal(",\"description\":");
    writeOrNull(out, p.description);
    out.literal(",\"barcode\":");
    writeOrNull(out, p.barcode);
    out.literal(",\"category_id\":");
    writeOrNull(out, p.categoryId);
    out.literal(",\"purchase_price\":");
    out.real(p.purchasePrice.number());
    out.literal(",\"sale_price\":");
    out.real(p.salePrice.number());
    out.literal(",\"stock_quantity\":");
    out.integer(p.stockQuantity);
    out.literal(",\"min_stock\":");
    out.integer(p.minStock);
    out.literal(",\"max_stock\":");
    writeOrNull(out, p.maxStock);
    out.literal(",\"photo_path\":");
    writeOrNull(out, p.photoPath);
    out.literal(",\"supplier_id\":");
    writeOrNull(out, p.supplierId);
    out.literal(",\"is_active\":");
    out.boolean(p.isActive);
    out.literal(",\"is_kit\":");
    out.boolean(p.isKit);
    out.literal(",\"has_grid\":");
    out.boolean(p.hasGrid);
    out.literal(",\"weight\":");
    writeOrNull(out, p.weight);
    out.literal(",\"dimensions\":");
    writeOrNull(out, p.dimensions);
    out.literal(",\"notes\":");
    writeOrNull(out, p.notes);
    out.literal(",\"endereco_estoque\":");
    writeOrNull(out, p.enderecoEstoque);
    out.literal(",\"expiry_date\":");
    // Date only here, full ISO 8601 date-times for the two timestamps below, as fillApiMap writes
    // them.
    if (p.expiryDate) {
        out.quoted(p.expiryDate->toDateString());
    } else {
        out.null();
    }
    out.literal(",\"batch_number\":");
    writeOrNull(out, p.batchNumber);
    out.literal(",\"created_at\":");
    if (p.createdAt) {
        out.quoted(p.createdAt->toIso8601String());
    } else {
        out.null();
    }
    out.literal(",\"updated_at\":");
    if (p.updatedAt) {
        out.quoted(p.updatedAt->toIso8601String());
    } else {
        out.null();
    }
    out.byte('}');
}

// Writes a whole list as one JSON array of text, each product through writeApiJson, separated by
// commas.
QByteArray ProductApiExtension::toApiJson(const QList<Product>& products) {
    JsonTextWriter out;
    out.byte('[');
    constexpr qsizetype kSample = 8;
    for (qsizetype i = 0; i < products.size(); ++i) {
        if (i) out.byte(',');
        // Only lists of at least 8 × kSample = 64 products reserve, once, after the eighth
        // product; if the first 8 products took 4,000 bytes in a list of 100, reserve is called
        // with (500 + 1) × 92 × 17 / 16 = 48,972.
        writeApiJson(products[i], out);
        // Room for the whole list, judged by the first few products, spares
        // copying the text at each growth.
        if (i + 1 == kSample && products.size() >= 8 * kSample)
            out.reserve((out.size() / kSample + 1) * (products.size() - kSample) * 17 / 16);
    }
    out.byte(']');
    return out.take();
}

// Copies each product's name and short optional texts into TextBlocks storage, with the storage
// sized by a first pass that counts them.
void ProductApiExtension::packTexts(QList<Product>& products) {
    // Pointers to members let one loop visit each optional text of a product; name is counted and
    // copied apart from this list.
    static constexpr OptionalText Product::*kOptionalTexts[] = {&Product::sku,
                                                                &Product::description,
                                                                &Product::barcode,
                                                                &Product::photoPath,
                                                                &Product::dimensions,
                                                                &Product::notes,
                                                                &Product::enderecoEstoque,
                                                                &Product::batchNumber};
    // The texts that are put in the blocks; longer ones stay on their own.
    constexpr qsizetype kLongest = 256;
    // TextBlocks is given at most 2^16 = 65,536 units as its size, or the total when that is
    // smaller.
    constexpr qsizetype kMostUnits = qsizetype(1) << 16;
    // A text takes its length plus one unit; an empty text, or one longer than 256 units, takes
    // none and is not copied, so "abc" counts 4 and a 300-unit note counts 0.
    auto units = [](const QString& text) {
        return text.size() > 0 && text.size() <= kLongest ? text.size() + 1 : 0;
    };
    // The first pass adds up the units of every text that will be copied.
    qsizetype total = 0;
    for (const Product& p : std::as_const(products)) {
        total += units(p.name);
        for (const auto text : kOptionalTexts) total += units(*(p.*text));
    }
    // With nothing to copy no blocks are made and the products are left as they are.
    if (total == 0) return;
    // One block for a page; a long list gets blocks of a fixed size, each
    // freed when its last text goes.
    TextBlocks blocks(std::min(total, kMostUnits), kLongest);
    for (Product& p : products) {
        // The field is replaced by the copy held in the blocks; a text that counts 0 keeps its own
        // storage.
        if (units(p.name) > 0) p.name = blocks.copy(p.name);
        for (const auto text : kOptionalTexts)
            if (units(*(p.*text)) > 0) p.*text = blocks.copy(*(p.*text));
    }
}
