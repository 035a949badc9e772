#include "providers/product_list_model.h"

#include <QPointer>
#include <utility>

#include "models/sellable_price.h"
#include "services/reply_worker.h"

namespace {

QVariant optionalText(const std::optional<QString>& text) {
    return text ? QVariant(*text) : QVariant();
}

// Freeing a long list's rows and keys would hold the window up: such a
// list is freed on a worker.
void releaseCatalog(std::shared_ptr<const ProductCatalog> catalog, qsizetype offThreadThreshold) {
    if (catalog && catalog->size() >= offThreadThreshold)
        ReplyWorker::releaseLater(std::move(catalog));
}

}  // namespace

ProductListModel::ProductListModel(QObject* parent)
    : QAbstractListModel(parent),
      m_catalog(std::make_shared<const ProductCatalog>()),
      m_offThreadThreshold(ReplyWorker::kOffThreadItems) {}

ProductListModel::~ProductListModel() {
    releaseCatalog(std::move(m_catalog), m_offThreadThreshold);
}

int ProductListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_shown.size());
}

QVariant ProductListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const qsizetype row = m_shown[size_t(index.row())];
    const Product& p = m_catalog->product(row);
    switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
        case NameRole:
            return p.name;
        case ProductIdRole:
            return p.id.value_or(0);
        case SkuRole:
            return optionalText(p.sku);
        case HasSkuRole:
            return p.sku.has_value();
        case SalePriceRole:
            return p.salePrice.number();
        case HasSellablePriceRole:
            return hasSellablePrice(p);
        case StockQuantityRole:
            return p.stockQuantity;
        case MinStockRole:
            return p.minStock;
        case IsLowStockRole:
            return m_catalog->isLowStock(row);
        case CategoryIdRole:
            return p.categoryId ? QVariant(*p.categoryId) : QVariant();
        case PhotoPathRole:
            return optionalText(p.photoPath);
        case LocationRole:
            return optionalText(p.enderecoEstoque);
        case NameSortRole:
            return m_catalog->nameKey(row).toString();
        case SkuSortRole:
            return productSkuSortKey(p.sku);
        default:
            return {};
    }
}

QHash<int, QByteArray> ProductListModel::roleNames() const {
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert({{ProductIdRole, "productId"},
                  {NameRole, "name"},
                  {SkuRole, "sku"},
                  {HasSkuRole, "hasSku"},
                  {SalePriceRole, "salePrice"},
                  {StockQuantityRole, "stockQuantity"},
                  {MinStockRole, "minStock"},
                  {IsLowStockRole, "isLowStock"},
                  {CategoryIdRole, "categoryId"},
                  {PhotoPathRole, "photoPath"},
                  {LocationRole, "location"},
                  {NameSortRole, "nameSort"},
                  {SkuSortRole, "skuSort"},
                  {HasSellablePriceRole, "hasSellablePrice"}});
    return names;
}

void ProductListModel::setProducts(const ProductPages& products) {
    const quint64 generation = ++m_pendingGeneration;
    if (products.size() < m_offThreadThreshold) {
        m_appliedGeneration = generation;
        applyCatalog(std::make_shared<const ProductCatalog>(products, m_catalog.get()));
        return;
    }
    struct Prepared {
        std::shared_ptr<const ProductCatalog> catalog;
        std::vector<int> shown;
    };
    auto prepare = [](QPointer<ProductListModel> self, ProductPages products,
                      std::shared_ptr<const ProductCatalog> previous, ProductFilter filter,
                      quint64 generation) -> QCoro::Task<> {
        std::optional<Prepared> prepared;
        // The rows to show are picked there too, for the filter of the moment:
        // on a list of 100,000 that walk would be the window's longest wait.
        std::function<Prepared()> build = [&products, &previous, &filter] {
            // Rows new to this catalogue: a page's fifty, or a whole reply's.
            const qsizetype added =
                products.size() - (products.extends(previous->products()) ? previous->size() : 0);
            Prepared made;
            made.catalog =
                std::make_shared<const ProductCatalog>(std::move(products), previous.get());
            previous.reset();  // the window still holds it, and frees it when replaced
            made.shown = filter.apply(*made.catalog);
            // Many new rows come from a large reply, decoded and mapped on
            // workers and freed by now, as are the building's own scraps:
            // that memory goes back to the system, without delaying the list.
            if (added >= ReplyWorker::kOffThreadItems) ReplyWorker::returnFreedMemoryLater();
            return made;
        };
        try {
            prepared = co_await ReplyWorker::compute<Prepared>(std::move(build));
        } catch (...) {
            prepared.reset();  // out of memory at worst: the previous list stays shown
        }
        // Only the newest list counts; an older one finishing late is dropped.
        if (!self || generation != self->m_pendingGeneration) co_return;
        self->m_appliedGeneration = generation;
        if (!prepared) co_return;
        if (filter == self->m_filter)
            self->applyCatalog(std::move(prepared->catalog), std::move(prepared->shown));
        else
            self->applyCatalog(std::move(prepared->catalog));
    };
    auto running = prepare(this, products, m_catalog, m_filter, generation);
    Q_UNUSED(running);
}

void ProductListModel::applyCatalog(std::shared_ptr<const ProductCatalog> catalog,
                                    std::optional<std::vector<int>> shown) {
    beginResetModel();
    std::shared_ptr<const ProductCatalog> previous = std::exchange(m_catalog, std::move(catalog));
    m_shown = shown ? std::move(*shown) : m_filter.apply(*m_catalog);
    endResetModel();
    // A catalogue that grew by a page shares all but its orders with the one
    // before, which is dropped here: a release on a worker gives the freed
    // memory back to the system, a walk over the whole heap that holds up
    // every thread's allocations, the window's too, for a few kilobytes.
    if (!m_catalog->products().extends(previous->products()))
        releaseCatalog(std::move(previous), m_offThreadThreshold);
    emit catalogReady();
}

void ProductListModel::setFilter(const ProductFilter& filter) {
    if (filter == m_filter) return;
    m_filter = filter;
    refilter();
}

void ProductListModel::refilter() {
    beginResetModel();
    m_shown = m_filter.apply(*m_catalog);
    endResetModel();
}

const Product& ProductListModel::productAt(int row) const {
    Q_ASSERT(row >= 0 && row < int(m_shown.size()));
    return m_catalog->product(m_shown[size_t(row)]);
}

QList<Product> ProductListModel::shownProducts() const {
    QList<Product> out;
    out.reserve(qsizetype(m_shown.size()));
    for (int index : m_shown) out.append(m_catalog->product(index));
    return out;
}

std::function<QList<Product>(qsizetype, qsizetype)> ProductListModel::shownBatches() const {
    auto shown = std::make_shared<const std::vector<int>>(m_shown);
    return [catalog = m_catalog, shown](qsizetype from, qsizetype n) {
        QList<Product> out;
        const qsizetype end = std::min<qsizetype>(qsizetype(shown->size()), from + n);
        out.reserve(std::max<qsizetype>(0, end - from));
        for (qsizetype i = from; i < end; ++i) out.append(catalog->product((*shown)[size_t(i)]));
        return out;
    };
}

qsizetype ProductListModel::loadedCount() const {
    return m_catalog->size();
}
