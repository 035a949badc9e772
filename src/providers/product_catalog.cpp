#include "providers/product_catalog.h"

#include <QCollator>
#include <QHash>
#include <QLocale>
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

// The order names are shown in: Portuguese, case ignored, so "Açúcar" comes
// before "Arroz" and "banana" before "Cenoura". One per thread: a collator
// is not shared between threads, and catalogues are built on workers.
const QCollator& nameCollator() {
    thread_local const QCollator collator = [] {
        QCollator made(QLocale(QLocale::Portuguese, QLocale::Brazil));
        made.setCaseSensitivity(Qt::CaseInsensitive);
        return made;
    }();
    return collator;
}

// An added row's name as the orders compare it: its collation key, made
// once for sorting the added rows among themselves (a byte comparison, so
// 100,000 names sort within a frame), and the name itself for placing it
// among the rows already ordered, which keep no key: at 100,000 rows the
// keys would hold about 15 MB for as long as the list is shown.
struct AddedName {
    QCollatorSortKey key;
    QString name;
    bool operator<(const AddedName& other) const { return key.compare(other.key) < 0; }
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

struct ProductCatalog::Part {
    // What the filter reads of a row without going to its product: a walk over
    // 100,000 products would read a scattered line of memory for each.
    struct Row {
        qint64 categoryId = 0;
        int keyStart = 0;  // in its part's keys
        int keyLength = 0;
        int nameLength = 0;
        int codeLength = 0;
        bool hasCategory = false;
        bool lowStock = false;
    };

    explicit Part(QList<Product> products);

    // Kept so that the block cannot be freed while its keys may be reused:
    // a part is found again by the address of its block's products.
    QList<Product> block;
    QString keys;  // every row's keys, back to back
    std::vector<Row> rows;
    // Per row, one bit for each character class found in its search key: a
    // row lacking a class of the query cannot hold it, and is passed over
    // without reading its key.
    std::vector<quint64> searchClasses;

    QStringView searchKey(size_t r) const {
        return QStringView(keys).mid(rows[r].keyStart, rows[r].keyLength);
    }
};

ProductCatalog::Part::Part(QList<Product> products) : block(std::move(products)) {
    // Lower-casing keeps the length of nearly every text: the sum of the
    // fields' lengths is what the keys take, bar a rare few characters.
    qsizetype keyLength = 0;
    for (const Product& product : std::as_const(block)) {
        keyLength += product.name.size() + 1;
        for (const OptionalText* field : {&product.sku, &product.barcode, &product.description})
            if (*field) keyLength += (*field)->size() + 1;
    }
    keys.reserve(keyLength);
    rows.reserve(size_t(block.size()));
    searchClasses.reserve(size_t(block.size()));
    for (const Product& product : std::as_const(block)) {
        Row row;
        row.keyStart = int(keys.size());
        keys += product.name.toLower();
        row.nameLength = int(keys.size()) - row.keyStart;
        keys += QChar(0);
        // SKU and barcode next to each other: together they are the code key.
        for (const OptionalText* field : {&product.sku, &product.barcode}) {
            if (!*field) continue;
            keys += (*field)->toLower();
            keys += QChar(0);
        }
        row.codeLength = int(keys.size()) - row.keyStart - row.nameLength - 1;
        if (product.description) {
            keys += product.description->toLower();
            keys += QChar(0);
        }
        row.keyLength = int(keys.size()) - row.keyStart;
        row.hasCategory = product.categoryId.has_value();
        row.categoryId = product.categoryId.value_or(0);
        row.lowStock = product.stockQuantity <= product.minStock;
        rows.push_back(row);
        searchClasses.push_back(characterClasses(searchKey(rows.size() - 1)));
    }
}

namespace {

// `previous` (an order of rows 0 .. base - 1) with rows base .. count - 1 put
// in their places by `keyOf`; ties keep list order, as a stable sort over all
// rows would. The added rows' keys are taken once each; `before(key, row)`
// tells whether an added row's key comes before a previous row, which is
// looked at only where an added row is placed among them.
template <typename Key, typename KeyOf, typename Before>
std::vector<int> orderWithAdded(const std::vector<int>& previous, int base, int count, KeyOf keyOf,
                                Before before) {
    std::vector<Key> keys;
    keys.reserve(size_t(count - base));
    for (int row = base; row < count; ++row) keys.push_back(keyOf(row));
    std::vector<int> added(keys.size());
    std::iota(added.begin(), added.end(), 0);
    std::stable_sort(added.begin(), added.end(),
                     [&keys](int a, int b) { return keys[size_t(a)] < keys[size_t(b)]; });
    std::vector<int> order;
    order.reserve(size_t(count));
    auto from = previous.begin();
    for (const int a : added) {
        const Key& key = keys[size_t(a)];
        // After the previous rows with the same key: they come first in the list.
        const auto at = std::upper_bound(from, previous.end(), key, before);
        order.insert(order.end(), from, at);
        order.push_back(base + a);
        from = at;
    }
    order.insert(order.end(), from, previous.end());
    return order;
}

}  // namespace

ProductCatalog::ProductCatalog() = default;
ProductCatalog::~ProductCatalog() = default;

ProductCatalog::ProductCatalog(ProductPages products, const ProductCatalog* previous)
    : m_products(std::move(products)) {
    QHash<const Product*, std::shared_ptr<const Part>> reusable;
    if (previous)
        for (const std::shared_ptr<const Part>& part : previous->m_parts)
            reusable.insert(part->block.constData(), part);
    m_parts.reserve(size_t(m_products.blockCount()));
    for (qsizetype k = 0; k < m_products.blockCount(); ++k) {
        const QList<Product>& block = m_products.block(k);
        std::shared_ptr<const Part> part = reusable.value(block.constData());
        if (!part || part->block.size() != block.size()) part = std::make_shared<const Part>(block);
        m_parts.push_back(std::move(part));
    }
    const bool grew = previous && m_products.extends(previous->m_products);
    const int base = grew ? int(previous->size()) : 0;
    static const std::vector<int> none;
    const QCollator& collator = nameCollator();
    const auto nameOf = [this, &collator](int row) {
        const QString& name = product(row).name;
        return AddedName{collator.sortKey(name), name};
    };
    // Ordering by collation keys and comparing with the collator agree.
    const auto nameBefore = [this, &collator](const AddedName& added, int row) {
        return collator.compare(added.name, product(row).name) < 0;
    };
    m_nameOrder = orderWithAdded<AddedName>(grew ? previous->m_nameOrder : none, base, int(size()),
                                            nameOf, nameBefore);
    const auto skuOf = [this](int row) { return productSkuSortKey(product(row).sku); };
    const auto skuBefore = [&skuOf](const QString& key, int row) { return key < skuOf(row); };
    m_skuOrder = orderWithAdded<QString>(grew ? previous->m_skuOrder : none, base, int(size()),
                                         skuOf, skuBefore);
}

const ProductCatalog::Part& ProductCatalog::partOf(qsizetype row, qsizetype* local) const {
    const qsizetype k = m_products.blockOf(row);
    *local = row - m_products.blockStart(k);
    return *m_parts[size_t(k)];
}

QStringView ProductCatalog::searchKey(qsizetype row) const {
    qsizetype r = 0;
    return partOf(row, &r).searchKey(size_t(r));
}

QStringView ProductCatalog::nameKey(qsizetype row) const {
    qsizetype r = 0;
    const Part& part = partOf(row, &r);
    const Part::Row& at = part.rows[size_t(r)];
    return QStringView(part.keys).mid(at.keyStart, at.nameLength);
}

QStringView ProductCatalog::codeKey(qsizetype row) const {
    qsizetype r = 0;
    const Part& part = partOf(row, &r);
    const Part::Row& at = part.rows[size_t(r)];
    return QStringView(part.keys).mid(at.keyStart + at.nameLength + 1, at.codeLength);
}

bool ProductCatalog::isLowStock(qsizetype row) const {
    qsizetype r = 0;
    return partOf(row, &r).rows[size_t(r)].lowStock;
}

bool ProductCatalog::matches(qsizetype row, const QString& lowerQuery) const {
    // The terminators keep a query from spanning two fields; a query holding
    // one would otherwise match across them.
    if (lowerQuery.contains(QChar(0))) return false;
    return searchKey(row).contains(lowerQuery);
}

std::vector<int> ProductFilter::apply(const ProductCatalog& catalog) const {
    const QString lowerSearch = search.toLower();
    // The terminators keep a query from spanning two fields; a query holding
    // one would otherwise match across them.
    if (lowerSearch.contains(QChar(0))) return {};
    // Each row is judged once, in the order the rows lie in memory; the walk
    // along the asked order then only picks the rows that passed. Walking a
    // sort order straight to each row's keys would jump around in memory.
    const QueryFinder finder(lowerSearch);
    const quint64 queryClasses = characterClasses(lowerSearch);
    std::vector<unsigned char> passed(size_t(catalog.size()));
    size_t i = 0;
    for (const std::shared_ptr<const ProductCatalog::Part>& part : catalog.m_parts) {
        const char16_t* keys = reinterpret_cast<const char16_t*>(part->keys.constData());
        for (size_t r = 0; r < part->rows.size(); ++r, ++i) {
            const ProductCatalog::Part::Row& row = part->rows[r];
            passed[i] = (!categoryId || (row.hasCategory && row.categoryId == *categoryId)) &&
                        (!lowStockOnly || row.lowStock) &&
                        (part->searchClasses[r] & queryClasses) == queryClasses &&
                        finder.isIn(keys + row.keyStart, row.keyLength);
        }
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
            for (int r = 0; r < int(passed.size()); ++r) take(r);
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
