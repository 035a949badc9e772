#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <memory>
#include <optional>
#include <vector>

#include "models/product.h"
#include "models/product_pages.h"

// The product lists' building blocks, kept free of widgets so they can be
// tested with tables and reused by every list of products:
//  - ProductCatalog: one loaded list with the keys that searching and
//    sorting need and its orders per sort, all computed once when the list
//    arrives;
//  - ProductFilter: what the user asked to see, answered as row positions in
//    the asked order in one pass over a precomputed order, never by sorting
//    on each keystroke.

// The stock page's sort choices, with the keys they are known by.
enum class ProductSort { NameAsc, NameDesc, SkuAsc, SkuDesc, None };
// "name_asc", "name_desc", "sku_asc", "sku_desc"; any other key: None (list order).
ProductSort productSortFromKey(const QString& key);
QString productSortKey(ProductSort sort);

// The sort key of a SKU: a SKU that reads as a whole number above 0 sorts by
// that number, written with leading zeros to a fixed width; any other SKU (an
// absent one counts as the empty text) sorts by its text. So "", "-1", "0",
// 9, 10, "1a", "A1" come in that order.
QString productSkuSortKey(const std::optional<QString>& sku);

// One loaded list, read-only once built; shared between the list model and
// anything that filters it on another thread.
//
// A shop's list is large (100,000 products), so the catalogue holds no copy
// of it: it keeps the list it was given, whose blocks are shared with the
// caller's (nothing is copied while neither side changes a block), and per
// row only the row's keys. The keys are kept per block of the list: a list
// that grew by a page since the catalogue before it was built reuses that
// catalogue's keys for every block but the new one, and merges the new rows
// into its orders instead of sorting again.
class ProductCatalog {
public:
    ProductCatalog();
    explicit ProductCatalog(ProductPages products, const ProductCatalog* previous = nullptr);
    ~ProductCatalog();

    const ProductPages& products() const { return m_products; }
    const Product& product(qsizetype row) const { return m_products.at(row); }
    qsizetype size() const { return m_products.size(); }

    // The lower-cased name, then, when present, SKU, barcode and
    // description, each ended by U+0000 so that a search never matches
    // across two fields.
    QStringView searchKey(qsizetype row) const;
    // The lower-cased name (without its terminator), for searching.
    QStringView nameKey(qsizetype row) const;
    // The lower-cased SKU and barcode, when present, each ended by U+0000:
    // what the point of sale's search looks in besides the name.
    QStringView codeKey(qsizetype row) const;
    // Stock at or below the minimum, zero and negative stock included.
    bool isLowStock(qsizetype row) const;
    // Whether the lower-cased query is part of the row's name, SKU,
    // description or barcode. `lowerQuery` must not be empty.
    bool matches(qsizetype row, const QString& lowerQuery) const;

    // Row positions by name (Portuguese order, case ignored) and by SKU key,
    // ascending; ties keep list order.
    const std::vector<int>& nameOrder() const { return m_nameOrder; }
    const std::vector<int>& skuOrder() const { return m_skuOrder; }

    // The keys of one block of the list (see product_catalog.cpp).
    struct Part;

private:
    friend struct ProductFilter;

    const Part& partOf(qsizetype row, qsizetype* local) const;

    ProductPages m_products;
    // One per block of m_products, in the same order; shared with the
    // catalogues built after this one from a list that kept the block.
    std::vector<std::shared_ptr<const Part>> m_parts;
    std::vector<int> m_nameOrder;
    std::vector<int> m_skuOrder;
};

// What a product list shows: a search text (as typed, not trimmed), a
// category, the low-stock flag ("low" means stock at or below the minimum,
// zero and negative stock included) and the sort.
struct ProductFilter {
    QString search{};
    std::optional<qint64> categoryId{};
    bool lowStockOnly = false;
    ProductSort sort = ProductSort::NameAsc;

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
    bool matches(const ProductCatalog& catalog, qsizetype row) const;
    // The positions in `catalog` of the rows that match, in list order.
    std::vector<int> apply(const ProductCatalog& catalog) const;

private:
    QString m_lower;
    bool m_lettersOnly = false;
};
