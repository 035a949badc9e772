#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

#include "models/product_price.h"
#include "utils/date_time.h"
#include "utils/optional_date_time.h"
#include "utils/optional_text.h"

class JsonTextWriter;
class OrderedJson;

// The fields that Product::copyWith may replace; an absent member keeps the
// current value. (Model fields all carry initializers, so designated
// initializers may leave any of them out without a warning.)
struct ProductChanges {
    std::optional<qint64> id{};
    std::optional<QString> name{};
    std::optional<QString> description{};
    std::optional<QString> barcode{};
    std::optional<qint64> categoryId{};
    std::optional<ProductPrice> purchasePrice{};
    std::optional<ProductPrice> salePrice{};
    std::optional<qint64> stockQuantity{};
    std::optional<qint64> minStock{};
    std::optional<qint64> maxStock{};
    std::optional<QString> photoPath{};
    std::optional<bool> isActive{};
    std::optional<bool> isKit{};
    std::optional<bool> hasGrid{};
    std::optional<double> weight{};
    std::optional<QString> dimensions{};
    std::optional<QString> notes{};
    std::optional<QString> enderecoEstoque{};
    std::optional<DateTime> expiryDate{};
    std::optional<QString> batchNumber{};
    std::optional<DateTime> updatedAt{};
};

// One stock item. Made from named fields:
//   Product{.name = ..., .purchasePrice = ..., .salePrice = ..., .stockQuantity = ...,
//           .minStock = ..., .isActive = ..., .isKit = ..., .hasGrid = ...}
// A product read from the backend has every optional field set (0 or empty
// when the reply lacks it), except the expiry date and the timestamps, which
// may be absent, and the maximum stock and the weight, which are absent when
// the reply has none: a 0 there would be stored back as a real limit. A
// product made by a form leaves what the backend assigns (id, SKU, supplier,
// timestamps) absent.
struct Product {
    std::optional<qint64> id{};
    OptionalText sku{};
    QString name{};
    OptionalText description{};
    OptionalText barcode{};
    std::optional<qint64> categoryId{};
    ProductPrice purchasePrice{};
    ProductPrice salePrice{};
    qint64 stockQuantity = 0;
    qint64 minStock = 0;
    std::optional<qint64> maxStock{};
    OptionalText photoPath{};
    std::optional<qint64> supplierId{};
    bool isActive = false;
    bool isKit = false;
    bool hasGrid = false;
    // The reply held no number as the sale price: the key absent, null, "",
    // "NaN", "19,90", true, a list or an object. It reads as 0 like any
    // unreadable number, but 0 is not what the shop charges, so such a
    // product is never sold. Not a backend key. Kept beside the other flags:
    // at the end it would cost a whole word per product.
    bool salePriceUnreadable = false;
    std::optional<double> weight{};
    OptionalText dimensions{};
    OptionalText notes{};
    OptionalText enderecoEstoque{};
    OptionalDateTime expiryDate{};  // local midnight of the day
    OptionalText batchNumber{};
    OptionalDateTime createdAt{};
    OptionalDateTime updatedAt{};

    // The expiry day lies before today (local calendar dates).
    bool isExpired() const;
    // Expires within the next 30 days (a fixed span) and is not expired yet.
    bool isNearExpiry() const;

    // No copy can clear an optional value, and SKU, supplier and creation
    // time always stay.
    Product copyWith(const ProductChanges& changes) const;

    // See ProductApiExtension.
    static Product fromApiMap(const OrderedJson& map);
    OrderedJson toApiMap() const;

    bool operator==(const Product& other) const = default;
};

// Mapping of a product to and from the backend's JSON object.
struct ProductApiExtension {
    // Never fails: each value is read by its JSON kind and an unreadable one
    // takes a fixed fallback (0, empty text, false, absent).
    static Product fromApiMap(const OrderedJson& map);
    // The 24 keys in the backend's order; absent values as null, prices as
    // reals, the expiry as "yyyy-MM-dd".
    static OrderedJson toApiMap(const Product& product);
    // The text of toApiMap(product).toJson(), byte for byte, written straight
    // from the fields: a long list is written without an OrderedJson per
    // product.
    static void writeApiJson(const Product& product, JsonTextWriter& out);
    // A JSON array of the products, each as writeApiJson writes it.
    static QByteArray toApiJson(const QList<Product>& products);
    // Moves the products' texts into shared blocks of their own, as large
    // as they need and no larger. Texts read from a reply share the reply's
    // blocks with the texts of every field no product keeps (timestamps,
    // category names) and leave a page's last block half empty: a hundred
    // thousand products loaded a page at a time kept some 15 MB for nothing.
    static void packTexts(QList<Product>& products);
};
