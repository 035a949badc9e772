// The customers section's list rules: search, debt filter, sort, figures.
#include <QAbstractItemModelTester>
#include <QTest>

#include "providers/customer_list_model.h"

// Registering the enums lets them serve as QTest data columns.
Q_DECLARE_METATYPE(CustomerStatusFilter)
Q_DECLARE_METATYPE(CustomerSort)

namespace {

// Every customer gets company id 1; debt and limit go through Money::fromDouble, and the optional
// fields stay absent unless given.
Customer customer(qint64 id, const QString& name, double debt = 0, double limit = 0,
                  std::optional<QString> phone = std::nullopt,
                  std::optional<QString> document = std::nullopt,
                  std::optional<QString> email = std::nullopt) {
    Customer c;
    c.id = id;
    c.companyId = 1;
    c.name = name;
    c.pendingDebt = Money::fromDouble(debt);
    c.creditLimit = Money::fromDouble(limit);
    c.phone = std::move(phone);
    c.document = std::move(document);
    c.email = std::move(email);
    return c;
}

// Ids of the shown rows, in order.
QList<qint64> shownIds(const std::vector<CustomerRow>& rows, const CustomerFilter& filter) {
    QList<qint64> ids;
    // apply returns indexes into rows in display order, which are mapped back to customer ids.
    for (int i : filter.apply(rows)) ids.append(rows[size_t(i)].customer.id);
    return ids;
}

std::vector<CustomerRow> rowsOf(const QList<Customer>& customers) {
    std::vector<CustomerRow> rows;
    for (const Customer& c : customers) rows.push_back(CustomerRow::fromCustomer(c));
    return rows;
}

// A small shop: names in both cases and with accents, phones and documents
// stored bare or masked, a few debts and limits.
const QList<Customer>& shop() {
    // Built once as a function-local static; every expected order below depends on this load order
    // of ids 1 to 6.
    static const QList<Customer> customers{
        customer(1, QStringLiteral("Zélia Souza"), 0, 300, QStringLiteral("11912345678"),
                 QStringLiteral("52998224725"), QStringLiteral("zelia@ex.com")),
        customer(2, QStringLiteral("álvaro lima"), 50, 100, QStringLiteral("(21) 3333-4444")),
        customer(3, QStringLiteral("Ana Paula"), 12.5, 500, std::nullopt,
                 QStringLiteral("11222333000181")),
        customer(4, QStringLiteral("bruno costa"), 0, 0, std::nullopt, std::nullopt,
                 QStringLiteral("Bruno@Loja.com")),
        customer(5, QStringLiteral("Álvaro Reis"), 200, 100),
        customer(6, QStringLiteral("Carlos"), -5, 250),
    };
    return customers;
}

}  // namespace

class TestCustomerListModel : public QObject {
    Q_OBJECT
private slots:
    void keys_data() {
        QTest::addColumn<QString>("statusKey");
        QTest::addColumn<CustomerStatusFilter>("status");
        QTest::addColumn<QString>("sortKey");
        QTest::addColumn<CustomerSort>("sort");
        // Each row checks both directions, key to enum and enum to key, so the keys round-trip.
        QTest::newRow("defaults") << "all" << CustomerStatusFilter::All << "name"
                                  << CustomerSort::Name;
        QTest::newRow("debt") << "with_debt" << CustomerStatusFilter::WithDebt << "debt"
                              << CustomerSort::Debt;
        QTest::newRow("no debt, limit") << "no_debt" << CustomerStatusFilter::NoDebt
                                        << "credit_limit" << CustomerSort::CreditLimit;
    }
    void keys() {
        QFETCH(QString, statusKey);
        QFETCH(CustomerStatusFilter, status);
        QFETCH(QString, sortKey);
        QFETCH(CustomerSort, sort);
        QCOMPARE(customerStatusFromKey(statusKey), status);
        QCOMPARE(customerStatusKey(status), statusKey);
        QCOMPARE(customerSortFromKey(sortKey), sort);
        QCOMPARE(customerSortKey(sort), sortKey);
    }

    // What the search finds: stored values, lower-cased, never the card texts.
    void search_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QList<qint64>>("ids");
        using L = QList<qint64>;
        // Lower-cased names sort as "ana paula", "bruno costa", "carlos", "zélia souza", "álvaro
        // lima", "álvaro reis", giving 3, 4, 6, 1, 2, 5.
        QTest::newRow("empty: everyone, by name") << "" << L{3, 4, 6, 1, 2, 5};
        // "alvaro" finds nothing, because stored accents are kept and "álvaro" differs.
        QTest::newRow("name, any case") << "ALVARO" << L{};
        // toLower turns the query into "álvaro", which matches both lower-cased Álvaro names.
        QTest::newRow("accent kept") << QString::fromUtf8("ÁLVARO") << L{2, 5};
        // "9123" lies inside the bare stored phone "11912345678".
        QTest::newRow("stored phone digits") << "9123" << L{1};
        QTest::newRow("formatted phone is not searched") << "(11) 91234" << L{};
        // Customer 2's phone is stored masked as "(21) 3333-4444", so the masked text matches as
        // it stands.
        QTest::newRow("masked phone as stored") << "3333-4444" << L{2};
        // "0001" lies inside the stored document "11222333000181".
        QTest::newRow("stored document") << "0001" << L{3};
        // The stored CPF is bare digits, so the dotted form never matches.
        QTest::newRow("formatted document is not searched") << "529.982" << L{};
        QTest::newRow("e-mail, lower-cased") << "bruno@loja" << L{4};
        // "ana " still matches "ana paula", because a space follows "ana" there.
        QTest::newRow("not trimmed: a trailing space narrows") << "ana " << L{3};
        // "carlos" ends the name, so the trailing space leaves nothing to match.
        QTest::newRow("not trimmed: no match after the name") << "carlos " << L{};
        // A name fragment followed by a NUL finds nothing, so one field's text never runs on into
        // the next.
        QTest::newRow("a query never spans two fields")
            << QStringLiteral("souza") + QChar(0) << L{};
    }
    void search() {
        QFETCH(QString, typed);
        QFETCH(QList<qint64>, ids);
        CustomerFilter filter;
        // The query is lower-cased here, before it reaches the filter, as the rows show the filter
        // compares lower-cased stored values.
        filter.search = typed.toLower();
        QCOMPARE(shownIds(rowsOf(shop()), filter), ids);
    }

    void filterAndSort_data() {
        QTest::addColumn<CustomerStatusFilter>("status");
        QTest::addColumn<CustomerSort>("sort");
        QTest::addColumn<QList<qint64>>("ids");
        using L = QList<qint64>;
        // By code unit: lower case after capitals is undone by lower-casing;
        // "á" (U+00E1) comes after "z".
        QTest::newRow("all by name")
            << CustomerStatusFilter::All << CustomerSort::Name << L{3, 4, 6, 1, 2, 5};
        // Debts above zero are 3 (12.5), 2 (50) and 5 (200); by name that is "ana", "álvaro lima",
        // "álvaro reis".
        QTest::newRow("with debt: above 0 only")
            << CustomerStatusFilter::WithDebt << CustomerSort::Name << L{3, 2, 5};
        // Debts of 0 or below are 1 (0), 4 (0) and 6 (-5), ordered by name as bruno, carlos,
        // zélia.
        QTest::newRow("no debt: 0 and below")
            << CustomerStatusFilter::NoDebt << CustomerSort::Name << L{4, 6, 1};
        // 200, 50 and 12.5 come first, then the zero debts of 1 and 4 in load order, then 6 with
        // -5.
        QTest::newRow("largest debt first")
            << CustomerStatusFilter::All << CustomerSort::Debt << L{5, 2, 3, 1, 4, 6};
        // Limits 500, 300, 250, then 2 and 5 tie at 100 and keep load order, then 4 with 0.
        QTest::newRow("largest limit first, ties in load order")
            << CustomerStatusFilter::All << CustomerSort::CreditLimit << L{3, 1, 6, 2, 5, 4};
        // The debt filter keeps 3, 2 and 5, then sorts them by limit 500, 100, 100.
        QTest::newRow("with debt by limit")
            << CustomerStatusFilter::WithDebt << CustomerSort::CreditLimit << L{3, 2, 5};
    }
    void filterAndSort() {
        QFETCH(CustomerStatusFilter, status);
        QFETCH(CustomerSort, sort);
        QFETCH(QList<qint64>, ids);
        CustomerFilter filter;
        filter.status = status;
        filter.sort = sort;
        QCOMPARE(shownIds(rowsOf(shop()), filter), ids);
    }

    void figures() {
        const CustomerStats stats = CustomerStats::of(rowsOf(shop()));
        QCOMPARE(stats.total, 6);
        // Only debts above zero count as pending: 50, 12.5 and 200.
        QCOMPARE(stats.withPending, 3);
        // Sum 0 + 50 + 12.5 + 0 + 200 - 5 = 257.5.
        QCOMPARE(stats.totalDebt.toDouble(), 257.5);  // the negative debt counts as it is
        // Sum of limits 300 + 100 + 500 + 0 + 100 + 250 = 1250.
        QCOMPARE(stats.totalCredit.toDouble(), 1250.0);
        QCOMPARE(CustomerStats::of({}).total, 0);
    }

    void figureTexts_data() {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");
        QTest::newRow("a point, two decimals") << 12.5 << "R$ 12.50";
        QTest::newRow("zero") << 0.0 << "R$ 0.00";
        // 1234567.891 rounds to two decimals and prints without grouping.
        QTest::newRow("no thousands separator") << 1234567.891 << "R$ 1234567.89";
    }
    void figureTexts() {
        QFETCH(double, amount);
        QFETCH(QString, text);
        QCOMPARE(CustomerStats::amountText(Money::fromDouble(amount)), text);
    }

    void countText_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << "0 clientes";
        // Only a count of exactly 1 takes the singular.
        QTest::newRow("one") << 1 << "1 cliente";
        QTest::newRow("two") << 2 << "2 clientes";
    }
    void countText() {
        QFETCH(int, count);
        QFETCH(QString, text);
        QCOMPARE(CustomerStats::countText(count), text);
    }

    // The card's texts come with a comma, unlike the figures.
    void rolesOfACard() {
        CustomerListModel model;
        // The tester checks model invariants as rows change and reports breaches as QtTest
        // failures.
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Customer 7 has an empty name, an 11-digit phone and an 11-digit document.
        model.setCustomers({customer(7, QString(), 12.5, 300, QStringLiteral("11987654321"),
                                     QStringLiteral("52998224725")),
                            customer(8, QStringLiteral("érica"), 0, 0, QStringLiteral(""))});
        QCOMPARE(model.rowCount(), 2);
        const QModelIndex first = model.index(0, 0);  // the empty name sorts first
        QCOMPARE(first.data(CustomerListModel::CustomerIdRole).toLongLong(), 7);
        // An empty name still yields the initial "C".
        QCOMPARE(first.data(CustomerListModel::InitialRole).toString(), QStringLiteral("C"));
        QCOMPARE(first.data(CustomerListModel::PendingDebtTextRole).toString(),
                 QStringLiteral("R$ 12,50"));
        QCOMPARE(first.data(CustomerListModel::CreditLimitTextRole).toString(),
                 QStringLiteral("R$ 300,00"));
        QCOMPARE(first.data(CustomerListModel::PhoneTextRole).toString(),
                 QStringLiteral("(11) 98765-4321"));
        // An 11-digit document gets the CPF mask.
        QCOMPARE(first.data(CustomerListModel::DocumentTextRole).toString(),
                 QStringLiteral("529.982.247-25"));
        QVERIFY(first.data(CustomerListModel::HasDebtRole).toBool());
        const QModelIndex second = model.index(1, 0);
        // The initial is the first letter upper-cased, accent kept.
        QCOMPARE(second.data(CustomerListModel::InitialRole).toString(), QString::fromUtf8("É"));
        QCOMPARE(second.data(CustomerListModel::PhoneTextRole).toString(),
                 QString());  // empty phone: no line
        QVERIFY(!second.data(CustomerListModel::HasDebtRole).toBool());
    }

    // Pages add up; the filter applies to every loaded page.
    void pagesAndFilter() {
        CustomerListModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        // setCustomers replaces the loaded list and appendCustomers adds the next page to it, so
        // the loaded count is 3 + 3.
        model.setCustomers(shop().mid(0, 3));
        model.appendCustomers(shop().mid(3));
        QCOMPARE(model.loadedCount(), 6);
        CustomerFilter filter;
        filter.status = CustomerStatusFilter::WithDebt;
        filter.sort = CustomerSort::Debt;
        model.setFilter(filter);
        QList<qint64> ids;
        // shownCustomers follows the filter and sort, not load order.
        for (const Customer& c : model.shownCustomers()) ids.append(c.id);
        QCOMPARE(ids, (QList<qint64>{5, 2, 3}));
        // customerAt indexes the shown rows; index 0 in load order would be Zélia.
        QCOMPARE(model.customerAt(0).name, QString::fromUtf8("Álvaro Reis"));
        // The total counts all 6 loaded customers, not the 3 shown.
        QCOMPARE(model.stats().total, 6);  // figures look at every loaded customer
        // An empty list clears both the rows and the figures.
        model.setCustomers({});
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.stats().totalDebt.toDouble(), 0.0);
    }
};

QTEST_GUILESS_MAIN(TestCustomerListModel)
#include "tst_customer_list_model.moc"
