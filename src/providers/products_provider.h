#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>
#include <optional>

#include "models/product.h"
#include "models/product_pages.h"
#include "providers/change_notifier.h"
#include "providers/list_load.h"

class ProductListModel;

// The app-wide observable product catalogue: the part of the company's
// products loaded so far, the load state and the stock filter sheet's flags.
// Loads come in three kinds: everything at once (up to 1000), pages of 50,
// and a server search (up to 100). No operation lets a failure escape: it
// becomes `error()` ("Erro ao <ação>: <detail>") and listeners are notified.
//
// The list is read through `products()`; the rows a screen shows are those
// of `model()`, which follows every change of the list and holds the
// screen's filter and sort.
class ProductsProvider : public ChangeNotifier {
    Q_OBJECT
public:
    static constexpr int kPageSize = 50;
    static constexpr int kSearchLimit = 100;
    static constexpr int kLoadAllLimit = 1000;

    explicit ProductsProvider(QObject* parent = nullptr);
    ~ProductsProvider() override;

    // The loaded products as rows for a view, the screen's filter applied.
    ProductListModel* model() const { return m_model; }
    // In the backend's order, except that a created product comes first.
    // Kept in the blocks it was loaded in: "Carregar mais" adds one without
    // copying the products before it, which the model shares.
    const ProductPages& products() const { return m_products; }
    bool isLoading() const { return m_load.isLoading(); }
    bool hasMore() const { return m_load.hasMore(); }
    const std::optional<QString>& error() const { return m_load.error(); }
    // When the rows shown arrived, if a load has failed since (ListLoad).
    std::optional<DateTime> keptSince() const { return m_load.keptSince(); }
    int currentOffset() const { return m_load.offset(); }
    const std::optional<qint64>& selectedCategoryId() const { return m_selectedCategoryId; }
    bool showLowStockOnly() const { return m_showLowStockOnly; }
    bool showOutOfStockOnly() const { return m_showOutOfStockOnly; }

    // Up to 1000 products from the start, replacing the list; no further page.
    // Runs even while another load runs.
    QCoro::Task<> loadAllProducts();
    // The next page of 50 (from the start and replacing the list with
    // `refresh`); does nothing while a load runs or after the last page.
    QCoro::Task<> loadProducts(bool refresh = false);
    // Up to 100 products matching `query` on the server, replacing the list;
    // an empty query is a refresh load.
    QCoro::Task<> searchProductsFromApi(QString query);
    // The loaded products whose name, SKU, description or barcode holds the
    // query, case ignored, in list order; the list itself for an empty query.
    QList<Product> searchProducts(const QString& query) const;
    // Creates the product and puts it, with its new id, first in the list.
    QCoro::Task<bool> createProduct(Product product);
    // Saves the product and replaces the loaded one with the same id.
    // False without `error()` when the backend says no.
    QCoro::Task<bool> updateProduct(Product product);
    // The backend's own words for why the last create or update was not
    // saved ("Limite de produtos do plano atingido"); empty when it gave none.
    const QString& saveRefusal() const { return m_saveRefusal; }

    // Forgets the catalogue of a session that ended: no products, no error,
    // no filter, the next load from the start. A load still under way is
    // dropped when it ends. The list goes back to the system on a worker.
    void clear();

    // The stock filter sheet's flags; each notifies.
    void toggleLowStockFilter();
    void toggleOutOfStockFilter();
    void filterByCategory(std::optional<qint64> categoryId);
    void clearFilters();

private:
    void _setLoading(bool loading);
    void _setError(const QString& text);
    void _clearError() { m_load.clearError(); }
    void _setProducts(ProductPages products);
    // The list changed (a load, a page, a creation, an update): the model
    // takes it.
    void _productsChanged();
    // Starts a load that replaces the whole list: loading on, no error, and
    // every load begun before it stale.
    ListLoad::Ticket _startReplacing();
    // Whether the reply of the load holding `ticket` came after a newer load
    // began (or the session ended), and is to be dropped.
    bool _isStale(ListLoad::Ticket ticket);

    ProductPages m_products;
    ProductListModel* m_model;
    QString m_saveRefusal;
    // Every load takes a ticket: a full load, a refresh and a server search
    // start a new generation (so only the newest of them is applied), a next
    // page continues the current one. clear() ends the generation too.
    ListLoad m_load;
    std::optional<qint64> m_selectedCategoryId;
    bool m_showLowStockOnly = false;
    bool m_showOutOfStockOnly = false;
};
