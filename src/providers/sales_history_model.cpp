#include "providers/sales_history_model.h"

#include <QDebug>
#include <QPointer>

#include "providers/sales_history_text.h"
#include "services/api_service.h"
#include "utils/json_type_error.h"
#include "utils/ordered_json.h"
#include "utils/timezone_utils.h"

namespace {

const QString kLoadFailed = QStringLiteral("Erro ao carregar vendas");

QString dayText(const std::optional<QDate>& day) {
    return day ? day->toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

}  // namespace

Outcome<SalesHistoryPage> readSalesHistoryPage(const OrderedJson& reply) {
    const OrderedJson* data = reply.find(u"data");
    if (!data || data->isNull())
        return Outcome<SalesHistoryPage>::failure(envelope::message(reply, kLoadFailed));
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
            if (hasMore && !hasMore->isNull()) {
                if (!hasMore->isBool())
                    throw JsonTypeError(QStringLiteral("has_more"), hasMore->typeName(),
                                        QStringLiteral("bool?"));
                page.hasMore = hasMore->toBool();
            }
        }
        return page;
    });
    if (!read.ok()) return Outcome<SalesHistoryPage>::failure(kLoadFailed + QStringLiteral(": ") + read.error());
    return read;
}

SalesHistoryModel::SalesHistoryModel(QObject* parent) : QAbstractListModel(parent) {}

SalesHistoryModel::~SalesHistoryModel() = default;

int SalesHistoryModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return int(m_sales.size()) + (m_hasMore && !m_sales.isEmpty() ? 1 : 0);
}

QVariant SalesHistoryModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (index.row() >= m_sales.size()) return role == IsBusyRowRole ? QVariant(true) : QVariant();
    const SaleHistoryItem& sale = *m_sales.at(index.row());
    switch (role) {
        case Qt::DisplayRole:
        case SaleIdRole:
            // A sale the backend sent without an id shows none ("#0" would name another).
            if (role == Qt::DisplayRole) return sale.id > 0 ? QStringLiteral("#%1").arg(sale.id) : QStringLiteral("-");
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
            return sale.finalAmount;
        case StatusRole:
            return sale.status;
        case StatusTextRole:
            return sale_status::text(sale.status);
        case StatusColourRole:
            return sale_status::colour(sale.status);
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
                  {StatusColourRole, "statusColour"},
                  {IsPendingRole, "isPending"},
                  {IsCancelledRole, "isCancelled"},
                  {IsBusyRowRole, "isBusyRow"}});
    return names;
}

std::shared_ptr<const SaleHistoryItem> SalesHistoryModel::saleAt(int row) const {
    Q_ASSERT(row >= 0 && row < m_sales.size());
    return m_sales.at(row);
}

void SalesHistoryModel::setStatus(const QString& status) {
    if (m_query.status == status) return;
    m_query.status = status;
    emit stateChanged();
}

void SalesHistoryModel::setPeriod(std::optional<QDate> start, std::optional<QDate> end) {
    // Start and end are set and cleared together.
    if (!start || !end) start = end = std::nullopt;
    if (m_query.periodStart == start && m_query.periodEnd == end) return;
    m_query.periodStart = start;
    m_query.periodEnd = end;
    emit stateChanged();
}

void SalesHistoryModel::setSearch(const QString& search) {
    if (m_query.search == search) return;
    m_query.search = search;
    emit stateChanged();
}

void SalesHistoryModel::clearFilters() {
    if (m_query == SalesHistoryQuery{}) return;
    m_query = {};
    emit stateChanged();
}

QCoro::Task<> SalesHistoryModel::loadSales(bool loadMore) {
    const quint64 generation = loadMore ? m_generation : ++m_generation;
    m_loading = true;
    if (!loadMore) {
        m_failed = false;
        m_pageCounter = 1;
    }
    emit stateChanged();

    const int offset = loadMore ? m_pageCounter * kRowsPerPage : 0;
    const SalesHistoryQuery query = m_query;
    QPointer<SalesHistoryModel> self(this);
    const Outcome<OrderedJson> reply = co_await attempt(
        ApiService::getSales(offset, query.status, dayText(query.periodStart),
                             dayText(query.periodEnd), query.search));
    // A newer full load (another query, a refresh) owns the list now.
    if (!self || generation != self->m_generation) co_return;
    if (!reply.ok()) {
        self->fail(kLoadFailed + QStringLiteral(": ") + reply.error());
        co_return;
    }
    Outcome<SalesHistoryPage> page = readSalesHistoryPage(reply.value());
    if (!page.ok()) {
        self->fail(page.error());
        co_return;
    }
    self->applyPage(std::move(page.value()), loadMore);
}

bool SalesHistoryModel::loadMoreSales() {
    if (!m_hasMore || m_loading) return false;
    auto running = loadSales(true);  // catches its failures itself
    Q_UNUSED(running);
    return true;
}

void SalesHistoryModel::applyPage(SalesHistoryPage page, bool loadMore) {
    beginResetModel();
    if (!loadMore) m_sales.clear();
    for (SaleHistoryItem& sale : page.sales)
        m_sales.append(std::make_shared<const SaleHistoryItem>(std::move(sale)));
    // Without pagination, or with a short page, there is nothing after it:
    // asking again would only bring the same rows.
    m_hasMore = page.hasPagination && page.hasMore && page.sales.size() >= kRowsPerPage;
    if (loadMore && page.hasPagination) ++m_pageCounter;
    endResetModel();
    m_loading = false;
    m_failed = false;
    emit stateChanged();
}

void SalesHistoryModel::fail(const QString& text) {
    qWarning().noquote() << "❌ [SALES_HISTORY]" << text;
    m_loading = false;
    m_failed = true;
    m_errorText = text;
    emit stateChanged();
}
