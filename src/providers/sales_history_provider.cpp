/*
 * Loads the sales history page by page from the backend into SalesHistoryModel.
 * readSalesHistoryPage turns a reply into SaleHistoryItems and paging flags. loadSales takes a
 * ListLoad ticket, awaits ApiService::getSales with a copy of the query, and drops the reply if a
 * newer full load took over. Then either applyPage fills the model or fail records the error. The
 * filter setters only change the query and notify listeners, so a caller must start loadSales
 * itself.
 */
#include "providers/sales_history_provider.h"

#include <QDebug>
#include <QPointer>
#include <memory>

#include "providers/sales_history_model.h"
#include "services/api_service.h"
#include "utils/failure_detail.h"
#include "utils/json_type_error.h"
#include "utils/ordered_json.h"

namespace {

const QString kLoadFailed = QStringLiteral("Erro ao carregar vendas");

QString dayText(const std::optional<QDate>& day) {
    // An unset day goes out as an empty string.
    return day ? day->toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

}  // namespace

Outcome<SalesHistoryPage> readSalesHistoryPage(const OrderedJson& reply) {
    const OrderedJson* data = reply.find(u"data");
    // A missing or null "data" counts as a refusal: the reply's own "message" is shown, or
    // kLoadFailed when it has none.
    if (!data || data->isNull())
        return Outcome<SalesHistoryPage>::failure(envelope::message(reply, kLoadFailed));
    // A throw from a sale that does not read, or from a wrongly typed pagination, ends here as a
    // failed Outcome instead of leaving the function.
    Outcome<SalesHistoryPage> read = attemptNow([&] {
        SalesHistoryPage page;
        for (const OrderedJson& sale : envelope::objectList(*data))
            page.sales.append(SaleHistoryItem::fromJson(sale));
        const OrderedJson* pagination = reply.find(u"pagination");
        if (pagination && !pagination->isNull()) {
            if (!pagination->isObject())
                throw JsonTypeError(QStringLiteral("pagination"), pagination->typeName(),
                                    QStringLiteral("Map<String, dynamic>"));
            page.hasPagination = true;
            const OrderedJson* hasMore = pagination->find(u"has_more");
            // An absent or null has_more leaves hasMore false, which ends paging in applyPage.
            if (hasMore && !hasMore->isNull()) {
                if (!hasMore->isBool())
                    throw JsonTypeError(QStringLiteral("has_more"), hasMore->typeName(),
                                        QStringLiteral("bool?"));
                page.hasMore = hasMore->toBool();
            }
        }
        return page;
    });
    if (!read.ok())
        return Outcome<SalesHistoryPage>::failure(kLoadFailed + QStringLiteral(": ") +
                                                  read.error());
    return read;
}

SalesHistoryProvider::SalesHistoryProvider(QObject* parent)
    : ChangeNotifier(parent), m_model(new SalesHistoryModel(this)) {}

SalesHistoryProvider::~SalesHistoryProvider() = default;

void SalesHistoryProvider::setStatus(const QString& status) {
    if (m_query.status == status) return;
    m_query.status = status;
    notifyListeners();
}

void SalesHistoryProvider::setPeriod(std::optional<QDate> start, std::optional<QDate> end) {
    // Start and end are set and cleared together.
    if (!start || !end) start = end = std::nullopt;
    if (m_query.periodStart == start && m_query.periodEnd == end) return;
    m_query.periodStart = start;
    m_query.periodEnd = end;
    notifyListeners();
}

void SalesHistoryProvider::setSearch(const QString& search) {
    if (m_query.search == search) return;
    m_query.search = search;
    notifyListeners();
}

void SalesHistoryProvider::clearFilters() {
    // Listeners are not notified when the query is already the default one.
    if (m_query == SalesHistoryQuery{}) return;
    m_query = {};
    notifyListeners();
}

QCoro::Task<> SalesHistoryProvider::loadSales(bool loadMore) {
    // A full load restarts the load and a next page resumes it. The ticket is checked after the
    // await to tell whether this reply still counts.
    const ListLoad::Ticket ticket = loadMore ? m_load.resume() : m_load.restart();
    if (!loadMore) m_load.clearError();
    notifyListeners();

    // A full load asks for the first rows; a next page for those after the
    // pages shown. The page counter moves only when a reply is taken.
    const int offset = loadMore ? ticket.offset * kRowsPerPage : 0;
    // The query is copied before the await, so filter changes made during the request do not mix
    // into this load.
    const SalesHistoryQuery query = m_query;
    // The provider may be destroyed while the request is pending, so it is reached only through
    // this guard afterwards.
    QPointer<SalesHistoryProvider> self(this);
    const Outcome<OrderedJson> reply = co_await attempt(ApiService::getSales(
        offset, query.status, dayText(query.periodStart), dayText(query.periodEnd), query.search));
    // A newer full load (another query, a refresh) owns the list now.
    if (!self || !self->m_load.isCurrent(ticket)) co_return;
    if (!reply.ok()) {
        self->fail(kLoadFailed + QStringLiteral(": ") + failureDetail(reply.reason()));
        co_return;
    }
    Outcome<SalesHistoryPage> page = readSalesHistoryPage(reply.value());
    if (!page.ok()) {
        // The page's failure text already carries the kLoadFailed prefix.
        self->fail(failureDetail(page.reason()));
        co_return;
    }
    self->applyPage(ticket, std::move(page.value()), loadMore);
}

bool SalesHistoryProvider::loadMoreSales() {
    // While a load runs or paging has ended, no request is made and the caller is told so.
    if (!m_load.canLoadMore()) return false;
    auto running = loadSales(true);  // catches its failures itself
    Q_UNUSED(running);
    return true;
}

void SalesHistoryProvider::applyPage(ListLoad::Ticket ticket, SalesHistoryPage page,
                                     bool loadMore) {
    QList<std::shared_ptr<const SaleHistoryItem>> sales;
    sales.reserve(page.sales.size());
    for (SaleHistoryItem& sale : page.sales)
        sales.append(std::make_shared<const SaleHistoryItem>(std::move(sale)));
    // Without pagination, or with a short page, there is nothing after it:
    // asking again would only bring the same rows.
    const bool hasMore = page.hasPagination && page.hasMore && sales.size() >= kRowsPerPage;
    m_load.setHasMore(hasMore);
    // A full load shows page 1; a next page counts only with pagination.
    m_load.take(ticket, loadMore ? ticket.offset + (page.hasPagination ? 1 : 0) : ticket.offset);
    // setSales replaces the old rows only at this point, so they stay visible during a full load.
    if (loadMore)
        m_model->appendSales(sales, hasMore);
    else
        m_model->setSales(std::move(sales), hasMore);
    m_load.finish();
    // A successful next page also clears an error left by a failed earlier page.
    m_load.clearError();
    notifyListeners();
}

void SalesHistoryProvider::fail(const QString& text) {
    qWarning().noquote() << "❌ [SALES_HISTORY]" << text;
    // The failure is stored and the loading state ends, while the rows already in the model stay
    // in place.
    m_load.fail(text);
    notifyListeners();
}
