// The customers list against the fake backend: every page read one after
// another, so that the search and the figures are the company's; the error
// kept while nothing loaded, and the newest load winning.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include "hang_wait.h"
#include "providers/customer_list_model.h"
#include "providers/customers_provider.h"
#include "services/api_service.h"
#include "test_support.h"

namespace {

// `count` customers named "Cliente 0001" ... from `from`, in list order.
QJsonArray customers(int count, int from = 1) {
    QJsonArray list;
    for (int i = from; i < from + count; ++i)
        list.append(
            QJsonObject{{"id", i},
                        {"company_id", 1},
                        {"name", QStringLiteral("Cliente %1").arg(i, 4, 10, QLatin1Char('0'))},
                        {"credit_limit", 100},
                        {"pending_debt", 0},
                        {"is_active", 1}});
    return list;
}

QByteArray pageBody(const QJsonArray& list, int totalPages, int total) {
    return QJsonDocument(QJsonObject{{"success", true},
                                     {"customers", list},
                                     {"pagination",
                                      QJsonObject{{"total_pages", totalPages}, {"total", total}}}})
        .toJson(QJsonDocument::Compact);
}

int pageOf(const RecordedRequest& request) {
    for (const auto& [key, value] : request.query())
        if (key == QLatin1String("page")) return value.toInt();
    return 0;
}

QList<int> pagesAsked(const FakeBackend& backend) {
    QList<int> pages;
    for (const RecordedRequest& r : backend.requests()) pages.append(pageOf(r));
    return pages;
}

CustomerFilter searchFor(const QString& text) {
    CustomerFilter filter;
    filter.search = text;
    return filter;
}

// A company of `count` customers served 20 a page; the pages in `failing` answer 500.
class Company {
public:
    explicit Company(int count) : m_count(count) {
        ApiService::setAuthToken(QStringLiteral("tok"));
        backend.setFallback([this](const RecordedRequest& r) {
            const int page = std::max(1, pageOf(r));
            if (failing.contains(page)) return FakeReply::json(500, "{}");
            const int from = (page - 1) * 20 + 1;
            return FakeReply::json(200,
                                   pageBody(customers(std::clamp(m_count - from + 1, 0, 20), from),
                                            (m_count + 19) / 20, m_count));
        });
    }
    ~Company() { ApiService::clearAuthToken(); }

    FakeBackend backend;
    TransportUnderTest transport{backend};
    QSet<int> failing;

private:
    int m_count;
};

}  // namespace

class TestCustomersProvider : public QObject {
    Q_OBJECT
private slots:
    // The figures were one page's ("20 clientes" with 3,003): after the
    // first page the others are asked for, one after another, unasked.
    void pagesUntilTheLast() {
        Company company(45);
        CustomersProvider list;
        awaitTask(list.loadCustomers());
        QCOMPARE(list.model()->loadedCount(), 20);
        QVERIFY(list.hasMore());
        QVERIFY(!list.hasEveryCustomer());
        QTRY_VERIFY_WITH_TIMEOUT(list.hasEveryCustomer(), kHangMs);
        QCOMPARE(list.model()->loadedCount(), 45);
        QCOMPARE(list.model()->stats().total, 45);
        QCOMPARE(list.model()->stats().totalCredit.toDouble(), 4500.0);
        QCOMPARE(list.currentPage(), 3);
        QVERIFY(!list.hasMore());
        QCOMPARE(list.totalCustomers(), 45);
        QCOMPARE(pagesAsked(company.backend), (QList<int>{1, 2, 3}));
    }

    // A search reads the pages the list has not loaded yet, one after
    // another, without being asked for each.
    void searchReadsEveryPage() {
        Company company(45);
        CustomersProvider list;
        awaitTask(list.loadCustomers());
        list.search(searchFor(QStringLiteral("cliente 0045")));
        QVERIFY(list.isSearchingAllPages());
        QTRY_VERIFY_WITH_TIMEOUT(!list.isSearchingAllPages() && !list.isLoading(), kHangMs);
        QCOMPARE(pagesAsked(company.backend), (QList<int>{1, 2, 3}));
        QCOMPARE(list.model()->rowCount(), 1);
        QCOMPARE(list.model()->customerAt(0).id, qint64(45));
    }

    // A failed page halts the reading (and a search) until it is resumed;
    // the error of a list that shows customers is announced, not kept.
    void failedPageHaltsTheSearchUntilResumed() {
        Company company(45);
        company.failing = {2};
        CustomersProvider list;
        QSignalSpy failed(&list, &CustomersProvider::loadFailed);
        awaitTask(list.loadCustomers());
        QTRY_VERIFY_WITH_TIMEOUT(list.isSweepHalted(), kHangMs);
        QVERIFY(!list.isLoading());
        QCOMPARE(failed.size(), 1);
        QVERIFY(list.loadError().isEmpty());
        QCOMPARE(list.currentPage(), 1);
        QVERIFY(!list.hasEveryCustomer());
        QCOMPARE(pagesAsked(company.backend), (QList<int>{1, 2}));
        // A search text is a new try, halted again by the same page.
        list.search(searchFor(QStringLiteral("cliente 0045")));
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 2, kHangMs);
        QTRY_VERIFY(list.isSweepHalted() && !list.isLoading());
        QVERIFY(!list.isSearchingAllPages());

        company.failing.clear();
        list.resumeSearch();
        QTRY_VERIFY_WITH_TIMEOUT(!list.isSearchingAllPages() && !list.isLoading(), kHangMs);
        QCOMPARE(list.model()->rowCount(), 1);
        QCOMPARE(list.currentPage(), 3);
        QVERIFY(list.hasEveryCustomer());
    }

    void errorKeptWhileNothingLoaded() {
        Company company(5);
        company.failing = {1};
        CustomersProvider list;
        awaitTask(list.loadCustomers());
        QVERIFY(!list.loadError().isEmpty());
        QCOMPARE(list.model()->loadedCount(), 0);
        company.failing.clear();
        awaitTask(list.loadCustomers(true));
        QVERIFY(list.loadError().isEmpty());
        QCOMPARE(list.model()->loadedCount(), 5);
    }

    // The first page comes back late, after a refresh asked for page 1 again
    // and got its answer: the late reply is dropped.
    void refreshDropsTheOlderReply() {
        FakeBackend backend;
        TransportUnderTest transport(backend);
        ApiService::setAuthToken(QStringLiteral("tok"));
        FakeReply late = FakeReply::json(200, pageBody(customers(20, 1), 2, 40));
        late.delayMs = 300;
        backend.on("GET", QStringLiteral("customers.php"),
                   {late, FakeReply::json(200, pageBody(customers(3, 100), 1, 3))});
        CustomersProvider list;
        QCoro::Task<> first = list.loadCustomers();
        QTRY_COMPARE_WITH_TIMEOUT(backend.requests().size(), 1, kHangMs);
        awaitTask(list.loadCustomers(true));
        awaitTask(std::move(first));
        QCOMPARE(list.model()->loadedCount(), 3);
        QCOMPARE(list.model()->customerAt(0).id, qint64(100));
        QVERIFY(!list.hasMore());
        QVERIFY(!list.isLoading());
        ApiService::clearAuthToken();
    }
};

QTEST_GUILESS_MAIN(TestCustomersProvider)
#include "tst_customers_provider.moc"
