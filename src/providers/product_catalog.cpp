#include "providers/product_catalog.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Finds a lower-cased query in the rows' search keys. A query is tried
// against every row on each keystroke, so a match is found by comparing the
// query's first and last characters eight places at a time and the rest
// only where both agree, with no set-up per row.
class QueryFinder {
public:
    explicit QueryFinder(const QString& query)
        : m_query(reinterpret_cast<const char16_t*>(query.constData())), m_length(query.size()) {}

    bool isIn(const char16_t* text, qsizetype size) const {
        if (m_length == 0) return true;
        if (size < m_length) return false;
        const char16_t first = m_query[0];
        const char16_t last = m_query[m_length - 1];
        // Places where the query could start: 0 .. size - m_length.
        const qsizetype starts = size - m_length + 1;
        qsizetype at = 0;
#if defined(__SSE2__)
        const __m128i firsts = _mm_set1_epi16(short(first));
        const __m128i lasts = _mm_set1_epi16(short(last));
        for (; at + 8 <= starts; at += 8) {
            const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
            const __m128i tail =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at + m_length - 1));
            unsigned mask = unsigned(_mm_movemask_epi8(
                _mm_and_si128(_mm_cmpeq_epi16(head, firsts), _mm_cmpeq_epi16(tail, lasts))));
            while (mask) {
                const int bit = __builtin_ctz(mask);
                if (middleMatches(text + at + bit / 2)) return true;
                mask &= ~(3u << bit);
            }
        }
#endif
        for (; at < starts; ++at)
            if (text[at] == first && text[at + m_length - 1] == last && middleMatches(text + at))
                return true;
        return false;
    }

private:
    bool middleMatches(const char16_t* place) const {
        return m_length <= 2 ||
               std::memcmp(place + 1, m_query + 1, size_t(m_length - 2) * sizeof(char16_t)) == 0;
    }

    const char16_t* m_query;
    qsizetype m_length;
};

// The character classes of a text, one bit each (see m_searchClasses).
quint64 characterClasses(QStringView text) {
    quint64 classes = 0;
    for (const QChar c : text) classes |= quint64(1) << ((c.unicode() * 0x9E37u >> 9) & 63);
    return classes;
}

}  // namespace

ProductSort productSortFromKey(const QString& key) {
    if (key == QLatin1String("name_asc")) return ProductSort::NameAsc;
    if (key == QLatin1String("name_desc")) return ProductSort::NameDesc;
    if (key == QLatin1String("sku_asc")) return ProductSort::SkuAsc;
    if (key == QLatin1String("sku_desc")) return ProductSort::SkuDesc;
    return ProductSort::None;
}

QString productSortKey(ProductSort sort) {
    switch (sort) {
        case ProductSort::NameAsc:
            return QStringLiteral("name_asc");
        case ProductSort::NameDesc:
            return QStringLiteral("name_desc");
        case ProductSort::SkuAsc:
            return QStringLiteral("sku_asc");
        case ProductSort::SkuDesc:
            return QStringLiteral("sku_desc");
        case ProductSort::None:
            break;
    }
    return {};
}

QString productSkuSortKey(const std::optional<QString>& sku) {
    const QString text = sku.value_or(QString());
    bool ok = false;
    const qint64 number = text.toLongLong(&ok);
    if (ok && number > 0) return QString::number(number).rightJustified(19, QLatin1Char('0'));
    return text;
}

ProductCatalog::ProductCatalog(QList<Product> products) : m_products(std::move(products)) {
    const qsizetype count = m_products.size();
    // Lower-casing keeps the length of nearly every text: the sum of the
    // fields' lengths is what the keys take, bar a rare few characters.
    qsizetype keyLength = 0;
    for (const Product& product : std::as_const(m_products)) {
        keyLength += product.name.size() + 1;
        for (const OptionalText* field : {&product.sku, &product.barcode, &product.description})
            if (*field) keyLength += (*field)->size() + 1;
    }
    m_keys.reserve(keyLength);
    m_rows.reserve(size_t(count));
    m_searchClasses.reserve(size_t(count));
    // Temporary: the SKU order is all that is kept of these keys.
    std::vector<QString> skuKeys;
    skuKeys.reserve(size_t(count));
    for (const Product& product : std::as_const(m_products)) {
        Row row;
        row.keyStart = m_keys.size();
        m_keys += product.name.toLower();
        row.nameLength = int(m_keys.size() - row.keyStart);
        m_keys += QChar(0);
        // SKU and barcode next to each other: together they are the code key.
        for (const OptionalText* field : {&product.sku, &product.barcode}) {
            if (!*field) continue;
            m_keys += (*field)->toLower();
            m_keys += QChar(0);
        }
        row.codeLength = int(m_keys.size() - row.keyStart) - row.nameLength - 1;
        if (product.description) {
            m_keys += product.description->toLower();
            m_keys += QChar(0);
        }
        row.keyLength = int(m_keys.size() - row.keyStart);
        row.hasCategory = product.categoryId.has_value();
        row.categoryId = product.categoryId.value_or(0);
        row.lowStock = product.stockQuantity <= product.minStock;
        m_rows.push_back(row);
        m_searchClasses.push_back(characterClasses(searchKey(qsizetype(m_rows.size()) - 1)));
        skuKeys.push_back(productSkuSortKey(product.sku));
    }
    m_nameOrder.resize(m_rows.size());
    std::iota(m_nameOrder.begin(), m_nameOrder.end(), 0);
    m_skuOrder = m_nameOrder;
    std::stable_sort(m_nameOrder.begin(), m_nameOrder.end(),
                     [this](int a, int b) { return nameKey(a) < nameKey(b); });
    std::stable_sort(m_skuOrder.begin(), m_skuOrder.end(),
                     [&skuKeys](int a, int b) { return skuKeys[size_t(a)] < skuKeys[size_t(b)]; });
}

bool ProductCatalog::matches(qsizetype row, const QString& lowerQuery) const {
    // The terminators keep a query from spanning two fields; a query holding
    // one would otherwise match across them.
    if (lowerQuery.contains(QChar(0))) return false;
    return searchKey(row).contains(lowerQuery);
}

std::vector<int> ProductFilter::apply(const ProductCatalog& catalog) const {
    const QString lowerSearch = search.toLower();
    const std::vector<ProductCatalog::Row>& rows = catalog.m_rows;
    // The terminators keep a query from spanning two fields; a query holding
    // one would otherwise match across them.
    if (lowerSearch.contains(QChar(0))) return {};
    // Each row is judged once, in the order the rows lie in memory; the walk
    // along the asked order then only picks the rows that passed. Walking a
    // sort order straight to each row's keys would jump around in memory.
    const QueryFinder finder(lowerSearch);
    const quint64 queryClasses = characterClasses(lowerSearch);
    const char16_t* keys = reinterpret_cast<const char16_t*>(catalog.m_keys.constData());
    std::vector<unsigned char> passed(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const ProductCatalog::Row& row = rows[i];
        passed[i] = (!categoryId || (row.hasCategory && row.categoryId == *categoryId)) &&
                    (!lowStockOnly || row.lowStock) &&
                    (catalog.m_searchClasses[i] & queryClasses) == queryClasses &&
                    finder.isIn(keys + row.keyStart, row.keyLength);
    }
    std::vector<int> shown;
    auto take = [&](int index) {
        if (passed[size_t(index)]) shown.push_back(index);
    };
    switch (sort) {
        case ProductSort::NameAsc:
            std::for_each(catalog.nameOrder().begin(), catalog.nameOrder().end(), take);
            break;
        case ProductSort::NameDesc:
            std::for_each(catalog.nameOrder().rbegin(), catalog.nameOrder().rend(), take);
            break;
        case ProductSort::SkuAsc:
            std::for_each(catalog.skuOrder().begin(), catalog.skuOrder().end(), take);
            break;
        case ProductSort::SkuDesc:
            std::for_each(catalog.skuOrder().rbegin(), catalog.skuOrder().rend(), take);
            break;
        case ProductSort::None:
            for (int i = 0; i < int(rows.size()); ++i) take(i);
            break;
    }
    return shown;
}

bool SaleSearch::isLettersOnly(const QString& text) {
    if (text.isEmpty()) return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool asciiLetter = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
        const bool latin1Letter = u >= 0xC0 && u <= 0xFF;  // À … ÿ, as the rule has always read
        if (!asciiLetter && !latin1Letter && !c.isSpace()) return false;
    }
    return true;
}

SaleSearch::SaleSearch(const QString& text)
    : m_lower(text.toLower()), m_lettersOnly(isLettersOnly(text)) {}

bool SaleSearch::matches(const QString& name, const std::optional<QString>& sku,
                         const std::optional<QString>& barcode) const {
    if (m_lower.isEmpty()) return false;
    if (m_lettersOnly && name.toLower().contains(m_lower)) return true;
    if (sku && sku->toLower().contains(m_lower)) return true;
    return barcode && barcode->toLower().contains(m_lower);
}

bool SaleSearch::matches(const ProductCatalog& catalog, qsizetype row) const {
    // The terminators keep a query from spanning the SKU and the barcode.
    if (m_lower.isEmpty() || m_lower.contains(QChar(0))) return false;
    if (m_lettersOnly && catalog.nameKey(row).contains(m_lower)) return true;
    return catalog.codeKey(row).contains(m_lower);
}

std::vector<int> SaleSearch::apply(const ProductCatalog& catalog) const {
    std::vector<int> shown;
    for (int i = 0; i < int(catalog.size()); ++i)
        if (matches(catalog, i)) shown.push_back(i);
    return shown;
}
