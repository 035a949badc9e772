#pragma once

#include <qcoro/qcorotask.h>
#include <QDate>
#include <QList>
#include <QString>
#include <optional>

#include "models/sale_history_item.h"
#include "providers/change_notifier.h"
#include "providers/list_load.h"
#include "utils/outcome.h"

class OrderedJson;
class SalesHistoryModel;

// What the sales history asks the backend for.
struct SalesHistoryQuery {
    QString status;                    // "completed", "pending", "cancelled", or empty for all
    std::optional<QDate> periodStart;  // set and cleared together with the end
    std::optional<QDate> periodEnd;
    QString search;  // as submitted, not trimmed

    bool hasFilters() const { return !status.isEmpty() || periodStart || !search.isEmpty(); }
    bool operator==(const SalesHistoryQuery&) const = default;
};

// One page of the listing as read from a list_sales.php reply.
struct SalesHistoryPage {
    QList<SaleHistoryItem> sales;
    bool hasPagination = false;
    bool hasMore = false;  // the backend's "has_more"; absent or null reads false
};

// Reads a successful listing reply. A "data" null fails with the reply's
// "message" (or "Erro ao carregar vendas"); any sale, payment or line that
// does not read, or a "pagination" that is not an object with a true, false
// or null "has_more", fails the whole page with "Erro ao carregar vendas: "
// and the failure's text.
Outcome<SalesHistoryPage> readSalesHistoryPage(const OrderedJson& reply);

// The sales history's list: the query, the pages of 20 loaded into its
// model, the paging and the load state. Listeners are notified when the
// loading, the failure, the paging or the query changes.
//
// A full load starts again at page 1 and keeps the old rows until its reply
// arrives; a next page appends. Only the newest load counts: a reply to a
// query or a full load that was overtaken by a newer full load is dropped.
// Paging ends when a reply has no "pagination", says there is no more, or
// brings fewer than a page of rows.
class SalesHistoryProvider : public ChangeNotifier {
    Q_OBJECT
public:
    static constexpr int kRowsPerPage = 20;

    explicit SalesHistoryProvider(QObject* parent = nullptr);
    ~SalesHistoryProvider() override;

    SalesHistoryModel* model() const { return m_model; }

    bool isLoading() const { return m_load.isLoading(); }
    bool hasFailed() const { return m_load.hasFailed(); }
    QString errorText() const { return m_load.error().value_or(QString()); }
    int pageCounter() const { return m_load.offset(); }
    bool hasMore() const { return m_load.hasMore(); }

    const SalesHistoryQuery& query() const { return m_query; }
    // Change what the next load asks for; none of them loads.
    void setStatus(const QString& status);
    void setPeriod(std::optional<QDate> start, std::optional<QDate> end);
    void setSearch(const QString& search);
    void clearFilters();

    // A full load (page 1), or with `loadMore` the page after those shown.
    QCoro::Task<> loadSales(bool loadMore = false);
    // Starts the next page when there is more and nothing loads; answers
    // whether it started. Not awaited: the provider reports to its listeners.
    bool loadMoreSales();

private:
    void applyPage(ListLoad::Ticket ticket, SalesHistoryPage page, bool loadMore);
    void fail(const QString& text);

    SalesHistoryModel* m_model;
    SalesHistoryQuery m_query;
    // The offset counts pages; the list starts loading when shown.
    ListLoad m_load{1, true, true};
};
