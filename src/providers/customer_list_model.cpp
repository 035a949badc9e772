/*
 * Turns loaded customers into rows with precomputed search keys and card texts, filters and sorts
 * them into row positions, and serves those positions as a flat Qt list model. Every change to the
 * rows or the filter runs refilter, which rebuilds m_shown, a list of indices into m_rows, through
 * CustomerFilter::apply inside a model reset. Statistics are taken over m_rows, so the search and
 * debt filter never change them.
 */
#include "providers/customer_list_model.h"

#include <algorithm>

// Exact, case-sensitive comparison: "With_debt" or an empty key gives All.
CustomerStatusFilter customerStatusFromKey(const QString& key) {
    if (key == QLatin1String("with_debt")) return CustomerStatusFilter::WithDebt;
    if (key == QLatin1String("no_debt")) return CustomerStatusFilter::NoDebt;
    return CustomerStatusFilter::All;
}

// All breaks out to the shared fallback, so it also yields "all".
QString customerStatusKey(CustomerStatusFilter status) {
    switch (status) {
        case CustomerStatusFilter::WithDebt:
            return QStringLiteral("with_debt");
        case CustomerStatusFilter::NoDebt:
            return QStringLiteral("no_debt");
        case CustomerStatusFilter::All:
            break;
    }
    return QStringLiteral("all");
}

CustomerSort customerSortFromKey(const QString& key) {
    if (key == QLatin1String("debt")) return CustomerSort::Debt;
    if (key == QLatin1String("credit_limit")) return CustomerSort::CreditLimit;
    return CustomerSort::Name;
}

QString customerSortKey(CustomerSort sort) {
    switch (sort) {
        case CustomerSort::Debt:
            return QStringLiteral("debt");
        case CustomerSort::CreditLimit:
            return QStringLiteral("credit_limit");
        case CustomerSort::Name:
            break;
    }
    return QStringLiteral("name");
}

// Every derived text is built before the customer is moved into the row, since those reads need it
// intact. Example: name "Ana", phone "119", no document, e-mail "a@x" gives a searchKey of ana,
// U+0000, 119, U+0000, a@x, U+0000. A field that is present but empty still adds its terminator.
CustomerRow CustomerRow::fromCustomer(Customer customer) {
    CustomerRow row;
    row.nameKey = customer.name.toLower();
    QString key = row.nameKey;
    key += QChar(0);
    for (const std::optional<QString>* field :
         {&customer.phone, &customer.document, &customer.email}) {
        if (!*field) continue;
        key += (*field)->toLower();
        key += QChar(0);
    }
    row.searchKey = std::move(key);
    // Formatting runs only for non-empty values, so an empty stored phone or document leaves the
    // text empty, just as a missing one does.
    if (customer.phone && !customer.phone->isEmpty()) row.phoneText = customer.formattedPhone();
    if (customer.document && !customer.document->isEmpty())
        row.documentText = customer.formattedDocument();
    row.creditLimitText = customer.formattedCreditLimit();
    row.pendingDebtText = customer.formattedPendingDebt();
    row.customer = std::move(customer);
    return row;
}

// Plain substring search over the joined key. The query must already be lower-cased, as the key
// is.
bool CustomerRow::matches(const QString& lowerQuery) const {
    if (lowerQuery.isEmpty()) return true;
    // The terminators keep a query from spanning two fields.
    if (lowerQuery.contains(QChar(0))) return false;
    return searchKey.contains(lowerQuery);
}

// The debt status is checked first, so a row that fails it never reaches the substring scan.
bool CustomerFilter::accepts(const CustomerRow& row) const {
    switch (status) {
        case CustomerStatusFilter::WithDebt:
            if (!row.hasDebt()) return false;
            break;
        case CustomerStatusFilter::NoDebt:
            if (row.hasDebt()) return false;
            break;
        case CustomerStatusFilter::All:
            break;
    }
    return row.matches(search);
}

// Accepted positions are collected in load order and then stably sorted. Name sorts ascending by
// UTF-16 code units; debt and credit limit sort largest first. Example: debts 5, 20 and 5 at
// positions 0, 1 and 2 sort to [1, 0, 2].
std::vector<int> CustomerFilter::apply(const std::vector<CustomerRow>& rows) const {
    std::vector<int> shown;
    shown.reserve(rows.size());
    for (int i = 0; i < int(rows.size()); ++i)
        if (accepts(rows[size_t(i)])) shown.push_back(i);
    auto at = [&rows](int i) -> const CustomerRow& { return rows[size_t(i)]; };
    switch (sort) {
        case CustomerSort::Name:
            std::stable_sort(shown.begin(), shown.end(),
                             [&](int a, int b) { return at(a).nameKey < at(b).nameKey; });
            break;
        case CustomerSort::Debt:
            std::stable_sort(shown.begin(), shown.end(), [&](int a, int b) {
                return at(a).customer.pendingDebt > at(b).customer.pendingDebt;
            });
            break;
        case CustomerSort::CreditLimit:
            std::stable_sort(shown.begin(), shown.end(), [&](int a, int b) {
                return at(a).customer.creditLimit > at(b).customer.creditLimit;
            });
            break;
    }
    return shown;
}

CustomerStats CustomerStats::of(const std::vector<CustomerRow>& rows) {
    CustomerStats stats;
    stats.total = int(rows.size());
    for (const CustomerRow& row : rows) {
        if (row.hasDebt()) ++stats.withPending;
        stats.totalDebt += row.customer.pendingDebt;
        stats.totalCredit += row.customer.creditLimit;
    }
    return stats;
}

QString CustomerStats::amountText(Money amount) {
    return QStringLiteral("R$ ") + amount.formatDecimal();
}

QString CustomerStats::countText(int count) {
    return QString::number(count) +
           (count == 1 ? QStringLiteral(" cliente") : QStringLiteral(" clientes"));
}

CustomerListModel::CustomerListModel(QObject* parent) : QAbstractListModel(parent) {}

// A flat list: only the invisible root has children, one per shown position.
int CustomerListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_shown.size());
}

QVariant CustomerListModel::data(const QModelIndex& index, int role) const {
    // Rejects indexes from another model and rows outside m_shown before m_shown is read.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const CustomerRow& row = m_rows[size_t(m_shown[size_t(index.row())])];
    const Customer& c = row.customer;
    switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
        case NameRole:
            return c.name;
        case CustomerIdRole:
            return c.id;
        case InitialRole:
            return c.name.isEmpty() ? QStringLiteral("C") : c.name.left(1).toUpper();
        case PhoneTextRole:
            return row.phoneText;
        case DocumentTextRole:
            return row.documentText;
        case CreditLimitRole:
            // Money reaches views as a double; the exact amounts stay in Customer and in the row's
            // texts.
            return c.creditLimit.toDouble();
        case PendingDebtRole:
            return c.pendingDebt.toDouble();
        case HasDebtRole:
            return row.hasDebt();
        case CreditLimitTextRole:
            return row.creditLimitText;
        case PendingDebtTextRole:
            return row.pendingDebtText;
        case NameSortRole:
            return row.nameKey;
        default:
            return {};
    }
}

QHash<int, QByteArray> CustomerListModel::roleNames() const {
    // Starts from the base names, so the display and tooltip roles keep their usual names next to
    // the custom ones.
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert({{CustomerIdRole, "customerId"},
                  {NameRole, "name"},
                  {InitialRole, "initial"},
                  {PhoneTextRole, "phoneText"},
                  {DocumentTextRole, "documentText"},
                  {CreditLimitRole, "creditLimit"},
                  {PendingDebtRole, "pendingDebt"},
                  {HasDebtRole, "hasDebt"},
                  {CreditLimitTextRole, "creditLimitText"},
                  {PendingDebtTextRole, "pendingDebtText"},
                  {NameSortRole, "nameSort"}});
    return names;
}

// Rebuilds every row from scratch, so a refresh drops the rows of earlier pages.
void CustomerListModel::setCustomers(const QList<Customer>& customers) {
    m_rows.clear();
    m_rows.reserve(size_t(customers.size()));
    for (const Customer& c : customers) m_rows.push_back(CustomerRow::fromCustomer(c));
    refilter();
}

// New rows go after the old ones, but the whole list is reset, since the sort can place them
// anywhere among the shown rows.
void CustomerListModel::appendCustomers(const QList<Customer>& customers) {
    m_rows.reserve(m_rows.size() + size_t(customers.size()));
    for (const Customer& c : customers) m_rows.push_back(CustomerRow::fromCustomer(c));
    refilter();
}

void CustomerListModel::setFilter(const CustomerFilter& filter) {
    // An unchanged filter returns early, sparing the views a reset.
    if (filter == m_filter) return;
    m_filter = filter;
    refilter();
}

void CustomerListModel::refilter() {
    // The reset brackets the swap of m_shown, so no view reads positions from the old list while
    // it changes.
    beginResetModel();
    m_shown = m_filter.apply(m_rows);
    endResetModel();
}

const Customer& CustomerListModel::customerAt(int row) const {
    // The range is asserted only in debug builds, so callers must keep to it.
    Q_ASSERT(row >= 0 && row < int(m_shown.size()));
    return m_rows[size_t(m_shown[size_t(row)])].customer;
}

QList<Customer> CustomerListModel::shownCustomers() const {
    QList<Customer> out;
    out.reserve(qsizetype(m_shown.size()));
    for (int i : m_shown) out.append(m_rows[size_t(i)].customer);
    return out;
}

QList<Customer> CustomerListModel::loadedCustomers() const {
    QList<Customer> out;
    out.reserve(qsizetype(m_rows.size()));
    for (const CustomerRow& row : m_rows) out.append(row.customer);
    return out;
}
