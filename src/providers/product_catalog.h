#pragma once

#include <QList>
#include <QtGlobal>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "models/product.h"

// The product lists' building blocks, kept free of widgets so they can be
// tested with tables and reused by every list of products:
//  - ProductRow: one product with the keys that searching and sorting need,
//    computed once when the list arrives;
//  - ProductCatalog: the rows of one loaded list with their orders per sort,
//    also computed once;
//  - ProductFilter: what the user asked to see, answered as row positions in
//    the asked order in one pass over a precomputed order, never by sorting
//    on each keystroke.

// The stock page's sort choices, with the keys they are known by.
enum class ProductSort { NameAsc, NameDesc, SkuAsc, SkuDesc, None };
// "name_asc", "name_desc", "sku_asc", "sku_desc"; any other key: None (list order).
ProductSort productSortFromKey(const QString& key);
QString productSortKey(ProductSort sort);

struct ProductRow {
    Product product;
    // The lower-cased name, then, when present, SKU, description and barcode,
    // each ended by U+0000 so that a search never matches across two fields.
    QString searchKey;
    // The lower-cased name, compared by character codes (no locale rules).
    QString nameKey;
    // The lower-cased SKU and barcode, when present, each ended by U+0000:
    // what the point of sale's search looks in besides the name.
    QString codeKey;
    // SKU order: a SKU that reads as a whole number above 0 sorts by that
    // number, written with leading zeros to a fixed width; any other SKU (an
    // absent one counts as the empty text) sorts by its text. So "", "-1",
    // "0", 9, 10, "1a", "A1" come in that order.
    QString skuKey;

    bool isLowStock() const { return product.stockQuantity <= product.minStock; }

    static ProductRow fromProduct(Product product);
    // Whether the lower-cased query is part of the name, SKU, description or
    // barcode. `lowerQuery` must not be empty.
    bool matches(const QString& lowerQuery) const;
};

// The sort key of a SKU as described at ProductRow::skuKey.
QString productSkuSortKey(const std::optional<QString>& sku);

// One loaded list, read-only once built; shared between the list model and
// anything that filters it on another thread.
class ProductCatalog {
public:
    ProductCatalog() = default;
    explicit ProductCatalog(const QList<Product>& products);

    const std::vector<ProductRow>& rows() const { return m_rows; }
    qsizetype size() const { return qsizetype(m_rows.size()); }
    // Row positions by name and by SKU key, ascending; ties keep list order.
    const std::vector<int>& nameOrder() const { return m_nameOrder; }
    const std::vector<int>& skuOrder() const { return m_skuOrder; }

private:
    friend struct ProductFilter;

    std::vector<ProductRow> m_rows;
    std::vector<int> m_nameOrder;
    std::vector<int> m_skuOrder;
    // Per row, one bit for each character class found in its search key: a
    // row lacking a class of the query cannot hold it, and is passed over
    // without reading its key.
    std::vector<quint64> m_searchClasses;
};

// What a product list shows: a search text (as typed, not trimmed), a
// category, the low-stock flag ("low" means stock at or below the minimum,
// zero and negative stock included) and the sort.
struct ProductFilter {
    QString search{};
    std::optional<qint64> categoryId{};
    bool lowStockOnly = false;
    ProductSort sort = ProductSort::NameAsc;

    bool accepts(const ProductRow& row, const QString& lowerSearch) const;
    // The positions in `catalog` of the rows to show, in the order to show them.
    std::vector<int> apply(const ProductCatalog& catalog) const;

    bool operator==(const ProductFilter&) const = default;
};

// The point of sale's search rule, shared by the cart search and the
// add-product sheet: a text made only of letters (ASCII, U+00C0 to U+00FF)
// and blanks looks in the name, SKU and barcode; any other text (a digit, a
// hyphen, a point among letters) looks in the SKU and barcode only, since
// that is what a scanner or a typed code gives. Matching is by substring,
// letter case ignored; an absent SKU or barcode never matches.
class SaleSearch {
public:
    static bool isLettersOnly(const QString& text);

    explicit SaleSearch(const QString& text);

    bool lettersOnly() const { return m_lettersOnly; }
    const QString& lowerText() const { return m_lower; }

    bool matches(const QString& name, const std::optional<QString>& sku,
                 const std::optional<QString>& barcode) const;
    bool matches(const ProductRow& row) const;
    // The positions in `catalog` of the rows that match, in list order.
    std::vector<int> apply(const ProductCatalog& catalog) const;

private:
    QString m_lower;
    bool m_lettersOnly = false;
};
