#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>
#include <optional>

#include "models/stock_movement.h"
#include "providers/change_notifier.h"
#include "providers/list_load.h"
#include "utils/date_time.h"
#include "utils/ordered_json.h"

class StockMovementListModel;

// The app-wide observable stock-movement history: the pages loaded so far,
// the type and date filters, and the backend's totals. Read-only: movements
// come from the backend. No operation lets a failure escape.
//
// Paging ends when a page brings fewer than kPageSize records or the next
// offset would reach `total`: movements without a type or quantity are
// dropped from a page, so the loaded count alone may never reach `total`.
// Only the newest request's reply is applied: a page asked for before a
// refresh (a filter change) is ignored when it arrives after it.
//
// The loaded movements are the rows of `model()`: a filter change empties it
// at once, a refresh replaces it when its reply comes, and a further page
// adds its rows after the shown ones.
class StockMovementsProvider : public ChangeNotifier {
    Q_OBJECT
public:
    static constexpr int kPageSize = 50;

    explicit StockMovementsProvider(QObject* parent = nullptr);
    ~StockMovementsProvider() override;

    StockMovementListModel* model() const { return m_model; }
    const QList<StockMovement>& movements() const;
    bool isLoading() const { return m_load.isLoading(); }
    const std::optional<QString>& error() const { return m_load.error(); }
    // When the rows shown arrived, if a load has failed since (ListLoad).
    std::optional<DateTime> keptSince() const { return m_load.keptSince(); }
    qint64 total() const { return m_total; }
    // The offset of the last page taken into the list.
    int offset() const;
    const std::optional<QString>& movementType() const { return m_movementType; }
    // The date filters as "yyyy-MM-dd", or none.
    std::optional<QString> startDate() const;
    std::optional<QString> endDate() const;
    const std::optional<OrderedJson>& stats() const { return m_stats; }
    // A further page may exist: the last page was full and ended before `total`.
    bool hasMore() const { return m_load.hasMore(); }

    // One page with the active filters: the page after those shown, or
    // the first page again with `refresh`.
    QCoro::Task<> loadMovements(bool refresh = false);
    // The next page, when none is loading and more exist.
    QCoro::Task<> loadMore();

    // Each sets its filter, notifies and reloads from the first page (not awaited).
    void filterByMovementType(std::optional<QString> type);
    // "yyyy-MM-dd"; an empty text clears the filter.
    void setStartDate(const QString& date);
    void setEndDate(const QString& date);
    void clearFilters();

private:
    void _reload();
    // False when the page failed to read (the error is set).
    bool _applyPage(ListLoad::Ticket ticket, const OrderedJson& reply, bool refresh);

    StockMovementListModel* m_model;
    ListLoad m_load{0, false};
    qint64 m_total = 0;
    std::optional<QString> m_movementType;
    std::optional<DateTime> m_startDate;
    std::optional<DateTime> m_endDate;
    std::optional<OrderedJson> m_stats;
};
