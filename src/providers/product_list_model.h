#pragma once

#include <QAbstractListModel>
#include <QList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "models/product.h"
#include "providers/product_catalog.h"

// The shown product list as a Qt item model: one row per product that the
// filter lets through, in the filter's order. Views draw rows through the
// roles; nothing here knows about widgets.
//
// How to use it (the pattern for every long list): ProductsProvider owns
// one and gives it every new list; a screen shows it through a view and sets
// the filter:
//   model->setFilter(filter);  // when the user changes what to see
//   connect(model, &QAbstractItemModel::modelReset, view, ...);
// Both a new list and a new filter reset the model: the shown rows are
// rebuilt as a whole rather than moved one by one. A long list is prepared
// (lower-cased search keys, sort orders) on a worker thread; until it is
// ready the previous list stays shown, and only the newest list is ever
// applied.
class ProductListModel : public QAbstractListModel {
    Q_OBJECT
public:
    // Raw values for views, delegates and sorting; DisplayRole is the name.
    enum Role {
        ProductIdRole = Qt::UserRole + 1,  // qint64, 0 without id
        NameRole,                          // QString
        SkuRole,                           // QString, null when the product has none
        HasSkuRole,                        // bool: a SKU is present, even an empty one
        SalePriceRole,                     // double
        StockQuantityRole,                 // qint64
        MinStockRole,                      // qint64
        IsLowStockRole,                    // bool: stock at or below the minimum
        CategoryIdRole,                    // qint64, null without category
        PhotoPathRole,                     // QString, null without picture
        LocationRole,                      // QString: the stock location, null without one
        NameSortRole,                      // QString: the lower-cased name
        SkuSortRole,                       // QString: see productSkuSortKey
        HasSellablePriceRole,              // bool: see hasSellablePrice (models/sellable_price.h)
    };

    explicit ProductListModel(QObject* parent = nullptr);
    ~ProductListModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Replaces the loaded list. Lists of at least `offThreadThreshold()`
    // products are prepared on a worker; catalogReady() tells when applied.
    // A list that only grew since the last one (see ProductPages::extends)
    // costs only its new rows.
    void setProducts(const ProductPages& products);
    void setFilter(const ProductFilter& filter);
    const ProductFilter& filter() const { return m_filter; }

    // The product shown at `row` (0 <= row < rowCount()).
    const Product& productAt(int row) const;
    // The products shown, in their order.
    QList<Product> shownProducts() const;
    // The products shown now, in their order, `n` from `from` at a time,
    // without a copy of the whole list: readable on any thread, and unchanged
    // by whatever the model shows later.
    std::function<QList<Product>(qsizetype from, qsizetype n)> shownBatches() const;
    // How many products the current catalogue holds, shown or not.
    qsizetype loadedCount() const;
    // True while a newer list is being prepared.
    bool isPreparing() const { return m_pendingGeneration != m_appliedGeneration; }

    void setOffThreadThreshold(qsizetype count) { m_offThreadThreshold = count; }
    qsizetype offThreadThreshold() const { return m_offThreadThreshold; }

signals:
    // A list given to setProducts is now the one shown.
    void catalogReady();

private:
    void applyCatalog(std::shared_ptr<const ProductCatalog> catalog,
                      std::optional<std::vector<int>> shown = std::nullopt);
    void refilter();

    std::shared_ptr<const ProductCatalog> m_catalog;
    std::vector<int> m_shown;
    ProductFilter m_filter;
    quint64 m_pendingGeneration = 0;
    quint64 m_appliedGeneration = 0;
    qsizetype m_offThreadThreshold;
};
