#include "providers/product_catalog.h"

#include <algorithm>
#include <numeric>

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

ProductRow ProductRow::fromProduct(Product product) {
    ProductRow row;
    row.nameKey = product.name.toLower();
    QString key = row.nameKey;
    key += QChar(0);
    for (const std::optional<QString>* field :
         {&product.sku, &product.description, &product.barcode}) {
        if (!*field) continue;
        key += (*field)->toLower();
        key += QChar(0);
    }
    row.searchKey = std::move(key);
    QString codes;
    for (const std::optional<QString>* field : {&product.sku, &product.barcode}) {
        if (!*field) continue;
        codes += (*field)->toLower();
        codes += QChar(0);
    }
    row.codeKey = std::move(codes);
    row.skuKey = productSkuSortKey(product.sku);
    row.product = std::move(product);
    return row;
}

bool ProductRow::matches(const QString& lowerQuery) const {
    // The terminators keep a query from spanning two fields; a query holding
    // one would otherwise match across them.
    if (lowerQuery.contains(QChar(0))) return false;
    return searchKey.contains(lowerQuery);
}

ProductCatalog::ProductCatalog(const QList<Product>& products) {
    m_rows.reserve(size_t(products.size()));
    for (const Product& product : products) m_rows.push_back(ProductRow::fromProduct(product));
    m_nameOrder.resize(m_rows.size());
    std::iota(m_nameOrder.begin(), m_nameOrder.end(), 0);
    m_skuOrder = m_nameOrder;
    std::stable_sort(m_nameOrder.begin(), m_nameOrder.end(),
                     [this](int a, int b) { return m_rows[size_t(a)].nameKey < m_rows[size_t(b)].nameKey; });
    std::stable_sort(m_skuOrder.begin(), m_skuOrder.end(),
                     [this](int a, int b) { return m_rows[size_t(a)].skuKey < m_rows[size_t(b)].skuKey; });
}

bool ProductFilter::accepts(const ProductRow& row, const QString& lowerSearch) const {
    if (categoryId && row.product.categoryId != categoryId) return false;
    if (lowStockOnly && !row.isLowStock()) return false;
    return lowerSearch.isEmpty() || row.matches(lowerSearch);
}

std::vector<int> ProductFilter::apply(const ProductCatalog& catalog) const {
    const QString lowerSearch = search.toLower();
    const std::vector<ProductRow>& rows = catalog.rows();
    std::vector<int> shown;
    auto take = [&](int index) {
        if (accepts(rows[size_t(index)], lowerSearch)) shown.push_back(index);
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

bool SaleSearch::matches(const ProductRow& row) const {
    // The terminators keep a query from spanning the SKU and the barcode.
    if (m_lower.isEmpty() || m_lower.contains(QChar(0))) return false;
    if (m_lettersOnly && row.nameKey.contains(m_lower)) return true;
    return row.codeKey.contains(m_lower);
}

std::vector<int> SaleSearch::apply(const ProductCatalog& catalog) const {
    std::vector<int> shown;
    const std::vector<ProductRow>& rows = catalog.rows();
    for (int i = 0; i < int(rows.size()); ++i)
        if (matches(rows[size_t(i)])) shown.push_back(i);
    return shown;
}
