/*
 * Loads the product list from the API (in full, by page or by a server-side search), keeps it in
 * m_products and hands every change to its ProductListModel through _productsChanged. Each load
 * that replaces the list takes a ticket from m_load; a reply whose ticket is no longer current is
 * dropped, and a QPointer check covers a provider destroyed while a coroutine waits. On success
 * the list, the next offset and hasMore are updated. On failure the list on screen stays and an
 * error text is set. Creating and updating a product change the loaded list only after the server
 * confirms.
 */
#include <QPointer>

#include "providers/products_provider.h"

#include <QDebug>
#include <algorithm>

#include "providers/product_list_model.h"
#include "services/api_service.h"
#include "services/reply_worker.h"
#include "utils/app_exception.h"
#include "utils/failure_detail.h"
#include "utils/outcome.h"

namespace {

const char* kTag = "[PRODUCTS_PROVIDER]";

// An absent field never matches; the field is lower-cased on each call, so `lowerQuery` must
// already be lower-case.
bool containsLower(const std::optional<QString>& field, const QString& lowerQuery) {
    return field && field->toLower().contains(lowerQuery);
}

}  // namespace

ProductsProvider::ProductsProvider(QObject* parent)
    : ChangeNotifier(parent), m_model(new ProductListModel(this)) {}

ProductsProvider::~ProductsProvider() = default;

// Listeners hear only of a real change, so the call that ends every load does not notify again
// when the flag is already off.
void ProductsProvider::_setLoading(bool loading) {
    if (m_load.isLoading() == loading) return;
    m_load.setLoading(loading);
    notifyListeners();
}

void ProductsProvider::_setError(const QString& text) {
    m_load.setError(text);
    notifyListeners();
}

// After the swap, `products` holds the old list, so the model gets the new list before the old one
// is released.
void ProductsProvider::_setProducts(ProductPages products) {
    std::swap(m_products, products);
    _productsChanged();
    // The replaced list is freed on a worker when it is long: freeing
    // thousands of products here would hold the window up.
    if (products.size() >= ReplyWorker::kOffThreadItems)
        ReplyWorker::releaseLater(std::move(products));
}

void ProductsProvider::_productsChanged() {
    m_model->setProducts(m_products);
}

// restart() makes every earlier ticket stale. Listeners are notified only when no load was
// running, since an overtaken load already showed the loading state.
ListLoad::Ticket ProductsProvider::_startReplacing() {
    const bool wasLoading = m_load.isLoading();
    const ListLoad::Ticket ticket = m_load.restart();
    _clearError();
    if (!wasLoading) notifyListeners();
    return ticket;
}

bool ProductsProvider::_isStale(ListLoad::Ticket ticket) {
    if (m_load.isCurrent(ticket)) return false;
    // A newer load (or the end of the session) owns the list and the
    // loading flag now.
    qDebug().noquote() << "⚠️" << kTag
                       << "Resposta descartada: uma carga mais nova a substitui";
    return true;
}

QCoro::Task<> ProductsProvider::loadAllProducts() {
    QPointer<ProductsProvider> self(this);  // the model may be gone when a reply comes
    const ListLoad::Ticket ticket = _startReplacing();
    qDebug().noquote() << "🔄" << kTag << "Carregando todos os produtos";
    Outcome<QList<Product>> loaded = co_await attempt(ApiService::getProducts(kLoadAllLimit, 0));
    // `self` is checked first because _isStale reads this provider's m_load.
    if (!self || _isStale(ticket)) co_return;
    if (loaded.ok()) {
        const int count = int(loaded.value().size());
        _setProducts(std::move(loaded.value()));
        // The second argument is the offset of the next page: here it is the number of rows
        // received, because this load started at 0.
        m_load.take(ticket, count);
        m_load.setHasMore(false);
        qDebug().noquote() << "✅" << kTag << count << "produtos carregados";
        notifyListeners();
    } else {
        qWarning().noquote() << "❌" << kTag << "Erro ao carregar produtos:" << loaded.error();
        m_load.keepAfterFailure();
        _setError(QStringLiteral("Erro ao carregar produtos: ") + failureDetail(loaded.reason()));
    }
    // Reached after both success and failure, but not after a stale reply, whose newer load owns
    // the flag.
    _setLoading(false);
}

QCoro::Task<> ProductsProvider::loadProducts(bool refresh) {
    QPointer<ProductsProvider> self(this);  // the model may be gone when a reply comes
    // A refresh always runs: it follows a sale or a cancellation, whose stock
    // the list must show, and overtakes whatever load runs. A next page
    // waits for the running load and for a list that has more.
    if (!refresh && (m_load.isLoading() || !m_load.hasMore())) co_return;
    // The list on screen stays until the reply is taken: a refresh that
    // fails leaves it, with the offset of its next page, as it was.
    const ListLoad::Ticket ticket = refresh ? _startReplacing() : m_load.resume();
    // A refresh already cleared the error and notified in _startReplacing; a next page does it
    // here.
    if (!refresh) {
        _clearError();
        notifyListeners();
    }
    qDebug().noquote() << "🔄" << kTag << "Carregando página a partir de" << ticket.offset;
    Outcome<QList<Product>> page =
        co_await attempt(ApiService::getProducts(kPageSize, ticket.offset));
    if (!self || _isStale(ticket)) co_return;
    if (page.ok()) {
        const int count = int(page.value().size());
        if (refresh) {
            _setProducts(std::move(page.value()));
        } else if (count > 0) {
            m_products.append(std::move(page.value()));
            _productsChanged();
        }
        // For example, a page at offset 100 with 50 rows gives offset 150 and hasMore true; with
        // 30 rows it gives 130 and hasMore false.
        m_load.take(ticket, ticket.offset + count);
        // A page of exactly 50 may have a successor.
        m_load.setHasMore(count >= kPageSize);
        qDebug().noquote() << "✅" << kTag << count << "produtos carregados; total"
                           << m_products.size();
        notifyListeners();
    } else {
        qWarning().noquote() << "❌" << kTag << "Erro ao carregar produtos:" << page.error();
        m_load.keepAfterFailure();
        _setError(QStringLiteral("Erro ao carregar produtos: ") + failureDetail(page.reason()));
    }
    _setLoading(false);
}

// An empty query falls back to a refresh of the first page. `query` is taken by value so that it
// stays valid across the co_await.
QCoro::Task<> ProductsProvider::searchProductsFromApi(QString query) {
    QPointer<ProductsProvider> self(this);  // the model may be gone when a reply comes
    if (query.isEmpty()) {
        co_await loadProducts(true);
        co_return;
    }
    const ListLoad::Ticket ticket = _startReplacing();
    qDebug().noquote() << "🔍" << kTag << "Buscando produtos no servidor";
    Outcome<QList<Product>> found =
        co_await attempt(ApiService::getProducts(kSearchLimit, 0, query));
    if (!self || _isStale(ticket)) co_return;
    if (found.ok()) {
        const int count = int(found.value().size());
        _setProducts(std::move(found.value()));
        m_load.take(ticket, count);
        // More results are assumed only when the search filled its limit, since the request asks
        // only from offset 0.
        m_load.setHasMore(count >= kSearchLimit);
        qDebug().noquote() << "✅" << kTag << count << "produtos encontrados";
        notifyListeners();
    } else {
        qWarning().noquote() << "❌" << kTag << "Erro ao buscar produtos:" << found.error();
        m_load.keepAfterFailure();
        _setError(QStringLiteral("Erro ao buscar produtos: ") + failureDetail(found.reason()));
    }
    _setLoading(false);
}

void ProductsProvider::clear() {
    // Every load begun so far belongs to the session that ended.
    m_load.reset();
    _setProducts({});
    // Set so that a later loadProducts(false) is not turned away by its hasMore check.
    m_load.setHasMore(true);
    m_load.clearError();
    m_selectedCategoryId.reset();
    m_showLowStockOnly = false;
    m_showOutOfStockOnly = false;
    notifyListeners();
}

// Searches the loaded rows only, in list order, lower-casing every field on each call. An empty
// query returns the whole list.
QList<Product> ProductsProvider::searchProducts(const QString& query) const {
    if (query.isEmpty()) return m_products.toList();
    const QString lower = query.toLower();
    QList<Product> found;
    for (const Product& p : m_products) {
        if (p.name.toLower().contains(lower) || containsLower(p.sku, lower) ||
            containsLower(p.description, lower) || containsLower(p.barcode, lower))
            found.append(p);
    }
    return found;
}

// On success the product gets its server id and is put first in the list. On a refusal, the
// server's message is kept in m_saveRefusal for the screen.
QCoro::Task<bool> ProductsProvider::createProduct(Product product) {
    QPointer<ProductsProvider> self(this);  // the model may be gone when a reply comes
    _clearError();
    m_saveRefusal.clear();
    const Outcome<qint64> created = co_await attempt(ApiService::createProduct(product));
    if (!self) co_return false;
    if (!created.ok()) {
        if (created.reason().kind == FailureKind::Refused) m_saveRefusal = created.reason().message;
        _setError(QStringLiteral("Erro ao criar produto: ") + failureDetail(created.reason()));
        co_return false;
    }
    const qint64 id = created.value();
    product.id = id;
    m_products.prepend(std::move(product));
    _productsChanged();
    qDebug().noquote() << "✅" << kTag << "Produto criado. ID:" << id;
    notifyListeners();
    co_return true;
}

QCoro::Task<bool> ProductsProvider::updateProduct(Product product) {
    QPointer<ProductsProvider> self(this);  // the model may be gone when a reply comes
    _clearError();
    qDebug().noquote() << "🔄" << kTag << "Atualizando produto" << product.id.value_or(0) << "-"
                       << product.name << "- estoque:" << product.stockQuantity
                       << "- preço:" << product.salePrice.number();
    m_saveRefusal.clear();
    QString refusal;
    const Outcome<bool> answered = co_await attempt(ApiService::updateProduct(product, &refusal));
    if (!self) co_return false;
    // On success this is whatever text ApiService::updateProduct wrote into `refusal`. On a
    // Refused failure it is the server's message; on any other failure it is empty.
    m_saveRefusal = answered.ok()                                    ? refusal
                    : answered.reason().kind == FailureKind::Refused ? answered.reason().message
                                                                     : QString();
    if (!answered.ok()) {
        _setError(QStringLiteral("Erro ao atualizar produto: ") + failureDetail(answered.reason()));
        co_return false;
    }
    const bool saved = answered.value();
    qDebug().noquote() << (saved ? "✅" : "⚠️") << kTag << "Resposta do servidor:" << saved;
    // Only the first loaded product with the same id is replaced. When none is loaded, the list
    // stays as it is and true is still returned.
    if (saved) {
        qsizetype at = 0;
        for (const Product& p : m_products) {
            if (p.id == product.id) {
                m_products.replace(at, std::move(product));
                _productsChanged();
                notifyListeners();
                break;
            }
            ++at;
        }
    }
    co_return saved;
}

// The two stock flags exclude each other: turning one on turns the other off, and turning one off
// leaves the other as it was.
void ProductsProvider::toggleLowStockFilter() {
    m_showLowStockOnly = !m_showLowStockOnly;
    if (m_showLowStockOnly) m_showOutOfStockOnly = false;
    notifyListeners();
}

void ProductsProvider::toggleOutOfStockFilter() {
    m_showOutOfStockOnly = !m_showOutOfStockOnly;
    if (m_showOutOfStockOnly) m_showLowStockOnly = false;
    notifyListeners();
}

// std::nullopt means no category. These filter fields only notify listeners and do not change the
// model's filter here.
void ProductsProvider::filterByCategory(std::optional<qint64> categoryId) {
    m_selectedCategoryId = categoryId;
    notifyListeners();
}

void ProductsProvider::clearFilters() {
    m_selectedCategoryId.reset();
    m_showLowStockOnly = false;
    m_showOutOfStockOnly = false;
    notifyListeners();
}
