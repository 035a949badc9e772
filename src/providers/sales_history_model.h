#pragma once

#include <QAbstractListModel>
#include <QDate>
#include <QList>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "models/sale_history_item.h"
#include "utils/outcome.h"

class OrderedJson;

// What the sales history asks the backend for.
struct SalesHistoryQuery {
    QString status;  // "completed", "pending", "cancelled", or empty for all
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

// The company's sales as the history lists them, in pages of 20 and in the
// backend's order, with the paging and load state the page draws from. The
// rows are shared: the receipt page holds the same record as its row.
//
// A full load starts again at page 1 and keeps the old rows until its reply
// arrives; a next page appends. Only the newest load counts: a reply to a
// query or a full load that was overtaken by a newer full load is dropped.
// Paging ends when a reply has no "pagination", says there is no more, or
// brings fewer than a page of rows.
class SalesHistoryModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int kRowsPerPage = 20;

    enum Role {
        SaleIdRole = Qt::UserRole + 1,  // qint64
        CustomerRole,                   // QString: the name or "Consumidor"
        SellerRole,                     // QString: the name or "-"
        PaymentRole,                    // QString: the payment column's text
        DateTextRole,                   // QString: dd/MM/yyyy HH:mm, UTC moved to Brazil
        SaleDateRole,                   // qint64: microseconds since the epoch, for sorting
        ItemCountRole,                  // int: lines, not units
        FinalAmountRole,                // double
        StatusRole,                     // QString: as received
        StatusTextRole,                 // QString: the label
        StatusColourRole,               // QColor
        IsPendingRole,                  // bool
        IsCancelledRole,                // bool
        IsBusyRowRole,                  // bool: the busy row after the last sale
    };

    explicit SalesHistoryModel(QObject* parent = nullptr);
    ~SalesHistoryModel() override;

    // The sales, then one busy row while more can be asked for.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    int saleCount() const { return int(m_sales.size()); }
    // The record of a sale row (0 <= row < saleCount()).
    std::shared_ptr<const SaleHistoryItem> saleAt(int row) const;

    bool isLoading() const { return m_loading; }
    bool hasFailed() const { return m_failed; }
    const QString& errorText() const { return m_errorText; }
    int pageCounter() const { return m_pageCounter; }
    bool hasMore() const { return m_hasMore; }

    const SalesHistoryQuery& query() const { return m_query; }
    // Change what the next load asks for; none of them loads.
    void setStatus(const QString& status);
    void setPeriod(std::optional<QDate> start, std::optional<QDate> end);
    void setSearch(const QString& search);
    void clearFilters();

    // A full load (page 1), or with `loadMore` the page after those shown.
    QCoro::Task<> loadSales(bool loadMore = false);
    // Starts the next page when there is more and nothing loads; answers
    // whether it started. Not awaited: the model reports through its signals.
    bool loadMoreSales();

signals:
    // Loading, failure, paging or the query changed.
    void stateChanged();

private:
    void applyPage(SalesHistoryPage page, bool loadMore);
    void fail(const QString& text);

    QList<std::shared_ptr<const SaleHistoryItem>> m_sales;
    SalesHistoryQuery m_query;
    bool m_loading = true;
    bool m_failed = false;
    QString m_errorText;
    int m_pageCounter = 1;
    bool m_hasMore = true;
    quint64 m_generation = 0;  // raised by every full load
};
