#pragma once

#include <QAbstractListModel>
#include <QList>
#include <memory>

#include "models/sale_history_item.h"

// The company's sales as the history lists them, in the backend's order,
// then one busy row while more can be asked for. The rows are shared: the
// receipt page holds the same record as its row. SalesHistoryProvider loads
// them and says whether more follow.
class SalesHistoryModel : public QAbstractListModel {
    Q_OBJECT
public:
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
        StatusToneRole,                 // Tone
        AmountToneRole,                 // Tone: the final amount's, neutral when cancelled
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

    // Whether the busy row follows the sales.
    bool hasMore() const { return m_hasMore; }

    // Replaces the sales (a first page).
    void setSales(QList<std::shared_ptr<const SaleHistoryItem>> sales, bool hasMore);
    // Adds a further page after the sales.
    void appendSales(const QList<std::shared_ptr<const SaleHistoryItem>>& sales, bool hasMore);

private:
    QList<std::shared_ptr<const SaleHistoryItem>> m_sales;
    bool m_hasMore = true;
};
