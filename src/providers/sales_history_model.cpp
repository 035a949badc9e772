/*
 * Serves the sales history rows to QML views. Each sale row answers its roles by formatting the
 * shared SaleHistoryItem it holds, through sales_history_text, TimezoneUtils and sale_status. A
 * row past the sales answers only as the busy row. setSales replaces the list and appendSales
 * extends it, both through a full model reset, and both store the hasMore flag that decides
 * whether the busy row exists. saleAt hands out the same shared record that the row reads.
 */
#include "providers/sales_history_model.h"

#include "providers/sales_history_text.h"
#include "utils/timezone_utils.h"

SalesHistoryModel::SalesHistoryModel(QObject* parent) : QAbstractListModel(parent) {}

SalesHistoryModel::~SalesHistoryModel() = default;

int SalesHistoryModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    // The busy row exists only with at least one sale and m_hasMore set. For example, 20 sales
    // with more to come give 21 rows, while an empty list gives 0 rows even though m_hasMore
    // starts true.
    return int(m_sales.size()) + (m_hasMore && !m_sales.isEmpty() ? 1 : 0);
}

QVariant SalesHistoryModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // The row past the sales answers true for IsBusyRowRole and an invalid QVariant for every
    // other role, so delegates have to check isBusyRow before reading sale fields.
    if (index.row() >= m_sales.size()) return role == IsBusyRowRole ? QVariant(true) : QVariant();
    const SaleHistoryItem& sale = *m_sales.at(index.row());
    switch (role) {
        case Qt::DisplayRole:
        case SaleIdRole:
            // A sale the backend sent without an id shows none ("#0" would name another).
            if (role == Qt::DisplayRole)
                return sale.id > 0 ? QStringLiteral("#%1").arg(sale.id) : QStringLiteral("-");
            // SaleIdRole gives the raw id, 0 included, unlike the display text.
            return QVariant(sale.id);
        case CustomerRole:
            return sales_history_text::customer(sale);
        case SellerRole:
            return sales_history_text::seller(sale);
        case PaymentRole:
            return sales_history_text::payments(sale);
        case DateTextRole:
            return TimezoneUtils::formatForDisplay(sale.saleDate);
        case SaleDateRole:
            return sale.saleDate.microsecondsSinceEpoch();
        case ItemCountRole:
            return int(sale.items.size());
        case FinalAmountRole:
            return sale.finalAmount.toDouble();
        case StatusRole:
            return sale.status;
        case StatusTextRole:
            return sale_status::text(sale.status);
        case StatusToneRole:
            return QVariant::fromValue(sale_status::tone(sale.status));
        case AmountToneRole:
            return QVariant::fromValue(sale_status::amountTone(sale.status));
        case IsPendingRole:
            return sale.isPending();
        case IsCancelledRole:
            return sale.isCancelled();
        case IsBusyRowRole:
            return false;
        default:
            return {};
    }
}

QHash<int, QByteArray> SalesHistoryModel::roleNames() const {
    // Starting from the base names keeps the standard roles such as "display" next to the custom
    // ones.
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert({{SaleIdRole, "saleId"},
                  {CustomerRole, "customer"},
                  {SellerRole, "seller"},
                  {PaymentRole, "payment"},
                  {DateTextRole, "dateText"},
                  {SaleDateRole, "saleDate"},
                  {ItemCountRole, "itemCount"},
                  {FinalAmountRole, "finalAmount"},
                  {StatusRole, "status"},
                  {StatusTextRole, "statusText"},
                  {StatusToneRole, "statusTone"},
                  {AmountToneRole, "amountTone"},
                  {IsPendingRole, "isPending"},
                  {IsCancelledRole, "isCancelled"},
                  {IsBusyRowRole, "isBusyRow"}});
    return names;
}

std::shared_ptr<const SaleHistoryItem> SalesHistoryModel::saleAt(int row) const {
    // Only asserted, so callers must pass a sale row and never the busy row's index, which is
    // saleCount().
    Q_ASSERT(row >= 0 && row < m_sales.size());
    return m_sales.at(row);
}

void SalesHistoryModel::setSales(QList<std::shared_ptr<const SaleHistoryItem>> sales,
                                 bool hasMore) {
    beginResetModel();
    // Taking the list by value and moving it lets a caller hand over its list without a copy of
    // the pointers.
    m_sales = std::move(sales);
    m_hasMore = hasMore;
    endResetModel();
}

void SalesHistoryModel::appendSales(const QList<std::shared_ptr<const SaleHistoryItem>>& sales,
                                    bool hasMore) {
    // A reset covers both the added rows and the busy row appearing or vanishing, and views
    // rebuild every delegate rather than only the new ones.
    beginResetModel();
    m_sales.append(sales);
    m_hasMore = hasMore;
    endResetModel();
}
