#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <vector>

#include "models/customer.h"

// The customers section's list, kept free of widgets so its rules can be
// tested with tables:
//  - CustomerRow: one loaded customer with its lower-cased search keys and the
//    texts a card shows, computed once when its page arrives;
//  - CustomerFilter: the search text, the debt filter and the sort, answered
//    as row positions in the order to show them;
//  - CustomerStats: the figures over every loaded customer;
//  - CustomerListModel: the shown rows as a Qt item model.

enum class CustomerStatusFilter { All, WithDebt, NoDebt };
enum class CustomerSort { Name, Debt, CreditLimit };

// "all", "with_debt", "no_debt"; any other key: All.
CustomerStatusFilter customerStatusFromKey(const QString& key);
QString customerStatusKey(CustomerStatusFilter status);
// "name", "debt", "credit_limit"; any other key: Name.
CustomerSort customerSortFromKey(const QString& key);
QString customerSortKey(CustomerSort sort);

struct CustomerRow {
    Customer customer;
    // The lower-cased name, compared by UTF-16 code units (no locale rules,
    // so "Álvaro" comes after "zélia").
    QString nameKey;
    // The lower-cased name, then, when present, the stored phone, document
    // and e-mail, each ended by U+0000 so a search never spans two fields.
    QString searchKey;
    // What a card shows, formatted once.
    QString phoneText;     // empty when the customer has no phone
    QString documentText;  // empty when the customer has no document
    QString creditLimitText;
    QString pendingDebtText;

    bool hasDebt() const { return customer.pendingDebt.isPositive(); }

    static CustomerRow fromCustomer(Customer customer);
    // Whether the lower-cased query is part of the name, phone, document or
    // e-mail. An empty query matches everyone.
    bool matches(const QString& lowerQuery) const;
};

struct CustomerFilter {
    QString search{};  // lower-cased, not trimmed
    CustomerStatusFilter status = CustomerStatusFilter::All;
    CustomerSort sort = CustomerSort::Name;

    bool accepts(const CustomerRow& row) const;
    // The positions in `rows` of the customers to show, in the order to show
    // them; equal keys keep the load order.
    std::vector<int> apply(const std::vector<CustomerRow>& rows) const;

    bool operator==(const CustomerFilter&) const = default;
};

struct CustomerStats {
    int total = 0;
    int withPending = 0;  // pending debt above 0
    Money totalDebt{};    // summed in cents: no float drift over many customers
    Money totalCredit{};

    static CustomerStats of(const std::vector<CustomerRow>& rows);
    // "R$ " and the amount with two decimals and a point: "R$ 12.50".
    static QString amountText(Money amount);
    // "1 cliente", otherwise "<n> clientes" (0 included).
    static QString countText(int count);
};

class CustomerListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        CustomerIdRole = Qt::UserRole + 1,  // qint64
        NameRole,                           // QString, as stored
        InitialRole,          // QString: the name's first character in upper case, "C" without name
        PhoneTextRole,        // QString: formatted phone, empty without one
        DocumentTextRole,     // QString: formatted document, empty without one
        CreditLimitRole,      // double
        PendingDebtRole,      // double
        HasDebtRole,          // bool: pending debt above 0
        CreditLimitTextRole,  // QString, money with a comma
        PendingDebtTextRole,  // QString, money with a comma
        NameSortRole,         // QString: the lower-cased name
    };

    explicit CustomerListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Replaces the loaded customers (a first page, a refresh).
    void setCustomers(const QList<Customer>& customers);
    // Adds a further page after the loaded customers.
    void appendCustomers(const QList<Customer>& customers);
    void setFilter(const CustomerFilter& filter);
    const CustomerFilter& filter() const { return m_filter; }

    // The customer shown at `row` (0 <= row < rowCount()).
    const Customer& customerAt(int row) const;
    QList<Customer> shownCustomers() const;
    QList<Customer> loadedCustomers() const;
    int loadedCount() const { return int(m_rows.size()); }
    CustomerStats stats() const { return CustomerStats::of(m_rows); }

private:
    void refilter();

    std::vector<CustomerRow> m_rows;
    std::vector<int> m_shown;
    CustomerFilter m_filter;
};
