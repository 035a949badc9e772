// The sales history's list against the fake backend: what it asks for, how
// it pages, which replies it keeps, and what it reports when a load fails.
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include "hang_wait.h"
#include "providers/sales_history_model.h"
#include "providers/sales_history_provider.h"
#include "test_support.h"

using namespace std::chrono_literals;

// Exercises the sales history provider and its list model against a fake backend that serves
// scripted replies, in order, to each GET of the list endpoint. Each test installs the fake
// backend through the transport guard, then drives the provider with loadSales, loadSales(true) or
// loadMoreSales, and waits on the returned task or on isLoading. Afterwards it checks the recorded
// query string, the model's sale and busy rows, the page counter and the error text. Registering
// FakeReply as a metatype lets it be a QTest data column in the data-driven tests.
Q_DECLARE_METATYPE(FakeReply)

namespace {

// Both %1 markers take the id, so customer_name follows it; the second arg then fills %2 with the
// status. The amount is sent as a string, there is one item and there are no payments.
QByteArray saleJson(qint64 id, const char* status = "completed") {
    return QStringLiteral(
               R"({"id":%1,"customer_name":"Cliente %1","user_name":"Elisa",)"
               R"("final_amount":"10.50","status":"%2","sale_date":"2024-03-10T15:30:00Z",)"
               R"("items":[{"product_name":"Leite","quantity":1}],"payments":[]})")
        .arg(id)
        .arg(QLatin1String(status))
        .toUtf8();
}

// A reply in the paged shape that the backend client flattens.
FakeReply salesPage(int count, int firstId, std::optional<bool> hasMore, int delayMs = 0) {
    // Joins count sales with commas, numbered upward from firstId, for example 3 and 41 give ids
    // 41, 42 and 43.
    QByteArray items;
    for (int i = 0; i < count; ++i) {
        if (i) items += ',';
        items += saleJson(firstId + i);
    }
    // With no hasMore value the pagination object is sent empty, so the client finds no has_more
    // key.
    QByteArray pagination =
        hasMore ? QByteArray(",\"pagination\":{\"has_more\":") + (*hasMore ? "true" : "false") + "}"
                : QByteArray(",\"pagination\":{}");
    FakeReply reply = FakeReply::json(
        200, R"({"success":true,"data":{"data":[)" + items + "]" + pagination + "}}");
    reply.delayMs = delayMs;
    return reply;
}

// Same sales as salesPage, but data is a bare array with no pagination block.
FakeReply plainList(int count, int firstId) {
    QByteArray items;
    for (int i = 0; i < count; ++i) {
        if (i) items += ',';
        items += saleJson(firstId + i);
    }
    return FakeReply::json(200, R"({"success":true,"data":[)" + items + "]}");
}

// Stops at saleCount rather than rowCount, so the trailing busy row is never read as a sale.
QList<qint64> ids(const SalesHistoryModel& model) {
    QList<qint64> out;
    for (int row = 0; row < model.saleCount(); ++row) out.append(model.saleAt(row)->id);
    return out;
}

QString query(const RecordedRequest& request) {
    return QString::fromLatin1(request.rawQuery);
}

const QString kList = QStringLiteral("list_sales.php");

}  // namespace

class TestSalesHistoryModel : public QObject {
    Q_OBJECT
private slots:
    // The provider reports loading, page 1 and more to come before any load has been awaited or
    // any backend installed.
    void startsLoading() {
        SalesHistoryProvider history;
        SalesHistoryModel& model = *history.model();
        QVERIFY(history.isLoading());
        QVERIFY(!history.hasFailed());
        QVERIFY(history.hasMore());
        QCOMPARE(history.pageCounter(), 1);
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(SalesHistoryProvider::kRowsPerPage, 20);
    }

    // Each expected string fixes both the key order and which keys are left out; limit and offset
    // always come first and the include flags always come last.
    void queryKeysInOrder_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no filters") << QString() << QDate() << QDate() << QString()
                                    << "limit=20&offset=0&include_items=true&include_payments=true";
        QTest::newRow("all filters")
            << "pending" << QDate(2024, 3, 1) << QDate(2024, 3, 10) << "ana"
            << "limit=20&offset=0&status=pending&start_date=2024-03-01&end_date=2024-03-10&search="
               "ana"
               "&include_items=true&include_payments=true";
        // Nothing is trimmed: the spaces are form-encoded as plus signs and '#' as %23.
        QTest::newRow("search sent untrimmed")
            << QString() << QDate() << QDate() << " #12 "
            << "limit=20&offset=0&search=+%2312+&include_items=true&include_payments=true";
        // Only a start date is given, so neither date key is sent, while the status is still sent.
        QTest::newRow("a period needs both ends")
            << "cancelled" << QDate(2024, 3, 1) << QDate() << QString()
            << "limit=20&offset=0&status=cancelled&include_items=true&include_payments=true";
    }
    void queryKeysInOrder() {
        QFETCH(QString, status);
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        QFETCH(QString, search);
        QFETCH(QString, expected);
        FakeBackend backend;
        TransportUnderTest transport(backend);
        // One empty page with has_more false is enough, because only the recorded query of the
        // first request is checked.
        backend.on("GET", kList, salesPage(0, 1, false));
        SalesHistoryProvider history;
        history.setStatus(status);
        history.setPeriod(start.isValid() ? std::optional(start) : std::nullopt,
                          end.isValid() ? std::optional(end) : std::nullopt);
        history.setSearch(search);
        awaitTask(history.loadSales());
        QCOMPARE(query(backend.last()), expected);
    }

    // Pages of 20 while the backend has more; the busy row follows the last
    // sale while more can come.
    void pagesToTheEnd() {
        FakeBackend backend;
        TransportUnderTest transport(backend);
        backend.on("GET", kList,
                   {salesPage(20, 1, true), salesPage(20, 21, true), salesPage(5, 41, true)});
        SalesHistoryProvider history;
        SalesHistoryModel& model = *history.model();
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);

        awaitTask(history.loadSales());
        QCOMPARE(model.saleCount(), 20);
        // While more can come the model has one row past the sales, 20 sales plus the busy row.
        QCOMPARE(model.rowCount(), 21);
        QVERIFY(model.index(20, 0).data(SalesHistoryModel::IsBusyRowRole).toBool());
        QVERIFY(!model.index(19, 0).data(SalesHistoryModel::IsBusyRowRole).toBool());
        QVERIFY(!history.isLoading());

        QVERIFY(history.loadMoreSales());
        QVERIFY(history.isLoading());
        // A second call while the next page is pending returns false and sends nothing; the
        // request count at the end shows this.
        QVERIFY(!history.loadMoreSales());  // one next page at a time
        QTRY_VERIFY_WITH_TIMEOUT(!history.isLoading(), kHangMs);
        // section picks the second '&'-separated key, offset, because limit is always first;
        // offset advances by the 20-row page size.
        QCOMPARE(query(backend.last()).section('&', 1, 1), QStringLiteral("offset=20"));
        QCOMPARE(model.saleCount(), 40);
        QCOMPARE(history.pageCounter(), 2);

        QVERIFY(history.loadMoreSales());
        QTRY_VERIFY_WITH_TIMEOUT(!history.isLoading(), kHangMs);
        QCOMPARE(query(backend.last()).section('&', 1, 1), QStringLiteral("offset=40"));
        // A short page is the last, whatever "has_more" says.
        QCOMPARE(model.saleCount(), 45);
        QVERIFY(!history.hasMore());
        QCOMPARE(model.rowCount(), 45);
        QVERIFY(!history.loadMoreSales());
        // Three requests in all: the closed paging sent no fourth request.
        QCOMPARE(backend.count("GET", kList), 3);
        QCOMPARE(ids(model).last(), qint64(45));
    }

    // Each of the three reply shapes, holding a full 20 sales, ends paging on its own.
    void pagingEnds_data() {
        QTest::addColumn<FakeReply>("reply");
        QTest::newRow("has_more false") << salesPage(20, 1, false);
        QTest::newRow("pagination without has_more") << salesPage(20, 1, std::nullopt);
        QTest::newRow("older reply without pagination") << plainList(20, 1);
    }
    void pagingEnds() {
        QFETCH(FakeReply, reply);
        FakeBackend backend;
        TransportUnderTest transport(backend);
        backend.on("GET", kList, reply);
        SalesHistoryProvider history;
        SalesHistoryModel& model = *history.model();
        awaitTask(history.loadSales());
        QCOMPARE(model.saleCount(), 20);
        QVERIFY(!history.hasMore());
        QCOMPARE(model.rowCount(), 20);
        QVERIFY(!history.loadMoreSales());
        QCOMPARE(backend.count("GET", kList), 1);
    }

    // A full load keeps the rows on screen until its reply replaces them.
    void fullLoadStartsAgainAtPageOne() {
        FakeBackend backend;
        TransportUnderTest transport(backend);
        backend.on(
            "GET", kList,
            {salesPage(20, 1, true), salesPage(20, 21, true), salesPage(3, 100, false, 200)});
        SalesHistoryProvider history;
        SalesHistoryModel& model = *history.model();
        awaitTask(history.loadSales());
        // loadSales(true) fetches the next page here, which brings the counter to 2.
        awaitTask(history.loadSales(true));
        QCOMPARE(history.pageCounter(), 2);

        auto running = history.loadSales();
        QVERIFY(history.isLoading());
        QCOMPARE(history.pageCounter(), 2);  // the rows shown still reach page 2
        QCOMPARE(model.saleCount(), 40);
        awaitTask(std::move(running));
        // Once the reply lands, the counter drops back to 1 and the 40 old sales are replaced by
        // the three new ones.
        QCOMPARE(history.pageCounter(), 1);
        QCOMPARE(query(backend.last()).section('&', 1, 1), QStringLiteral("offset=0"));
        QCOMPARE(ids(model), (QList<qint64>{100, 101, 102}));
    }

    // A reply to a query that has since changed never reaches the list.
    void staleRepliesAreDropped() {
        FakeBackend backend;
        TransportUnderTest transport(backend);
        backend.on(
            "GET", kList,
            {salesPage(20, 1, true), salesPage(20, 21, true, 300), salesPage(2, 500, false, 0)});
        SalesHistoryProvider history;
        SalesHistoryModel& model = *history.model();
        awaitTask(history.loadSales());

        // A next page is on its way when the user searches.
        auto late = history.loadSales(true);
        // Waiting until the backend has seen the second request ties the delayed reply to the old
        // query, not the new one.
        QTRY_COMPARE_WITH_TIMEOUT(backend.count("GET", kList), 2, kHangMs);
        history.setSearch(QStringLiteral("ana"));
        awaitTask(history.loadSales());
        QCOMPARE(ids(model), (QList<qint64>{500, 501}));
        // The late page arrives and is set aside.
        awaitTask(std::move(late));
        // The delayed page for the old query arrives last but leaves the rows, page counter and
        // loading state as they were.
        QCOMPARE(ids(model), (QList<qint64>{500, 501}));
        QCOMPARE(history.pageCounter(), 1);
        QVERIFY(!history.isLoading());
    }

    void overtakenFullLoadIsDropped() {
        FakeBackend backend;
        TransportUnderTest transport(backend);
        // The first, slow reply comes back after the second full load has already been shown, and
        // only id 9 remains.
        backend.on("GET", kList, {salesPage(1, 1, false, 300), salesPage(1, 9, false)});
        SalesHistoryProvider history;
        SalesHistoryModel& model = *history.model();
        auto first = history.loadSales();
        QTRY_COMPARE_WITH_TIMEOUT(backend.count("GET", kList), 1, kHangMs);
        history.setStatus(QStringLiteral("pending"));
        awaitTask(history.loadSales());
        QCOMPARE(ids(model), QList<qint64>{9});
        awaitTask(std::move(first));
        QCOMPARE(ids(model), QList<qint64>{9});
    }

    void failures_data() {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("error");
        // The backend's message "x" is not shown; the error uses the client's own text after the
        // prefix.
        QTest::newRow("success false") << FakeReply::json(200, R"({"success":false,"message":"x"})")
                                       << "Erro ao carregar vendas: Erro ao listar vendas";
        // A null data with a message shows that message with no prefix.
        QTest::newRow("data null with message")
            << FakeReply::json(200, R"({"success":true,"data":null,"message":"Sem vendas hoje"})")
            << "Sem vendas hoje";
        // One sale whose id is a string fails the whole page, even though the first sale reads.
        QTest::newRow("a sale that does not read")
            << FakeReply::json(200, R"({"success":true,"data":[{"id":1},{"id":"2"}]})")
            << "Erro ao carregar vendas: TypeError: \"id\" holds String, expected int?";
    }
    void failures() {
        QFETCH(FakeReply, reply);
        QFETCH(QString, error);
        FakeBackend backend;
        TransportUnderTest transport(backend);
        // The first load succeeds with two sales, so the failing second load can be checked
        // against rows already present.
        backend.on("GET", kList, {salesPage(2, 1, false), reply});
        SalesHistoryProvider history;
        SalesHistoryModel& model = *history.model();
        awaitTask(history.loadSales());
        awaitTask(history.loadSales());
        QVERIFY(history.hasFailed());
        QVERIFY(!history.isLoading());
        QCOMPARE(history.errorText(), error);
        QCOMPARE(model.saleCount(), 2);  // the old rows stay; the page shows the error
    }

    // A failed next page turns the page into the error view; the retry is a
    // full load from page 1.
    void failedNextPage() {
        FakeBackend backend;
        TransportUnderTest transport(backend);
        // The three 500 replies are all used up by one next-page load, which the error text counts
        // as 3 attempts; the fifth reply serves the retry.
        backend.on("GET", kList,
                   {salesPage(20, 1, true), FakeReply::json(500, R"({"message":"falhou"})"),
                    FakeReply::json(500, R"({"message":"falhou"})"),
                    FakeReply::json(500, R"({"message":"falhou"})"), salesPage(20, 1, true)});
        SalesHistoryProvider history;
        SalesHistoryModel& model = *history.model();
        awaitTask(history.loadSales());
        awaitTask(history.loadSales(true));
        QVERIFY(history.hasFailed());
        QCOMPARE(
            history.errorText(),
            QStringLiteral("Erro ao carregar vendas: Erro de conexão após 3 tentativas: falhou"));
        // The retry after the failure is a full load, so it asks for offset 0 and shows one page
        // of 20.
        awaitTask(history.loadSales());
        QVERIFY(!history.hasFailed());
        QCOMPARE(query(backend.last()).section('&', 1, 1), QStringLiteral("offset=0"));
        QCOMPARE(model.saleCount(), 20);
    }

    void rowsCarryTheCellValues() {
        FakeBackend backend;
        TransportUnderTest transport(backend);
        backend.on(
            "GET", kList,
            FakeReply::json(200, R"({"success":true,"data":[)" + saleJson(7, "PENDING") + "]}"));
        SalesHistoryProvider history;
        SalesHistoryModel& model = *history.model();
        awaitTask(history.loadSales());
        const QModelIndex row = model.index(0, 0);
        QCOMPARE(row.data().toString(), QStringLiteral("#7"));
        QCOMPARE(row.data(SalesHistoryModel::CustomerRole).toString(), QStringLiteral("Cliente 7"));
        // The expected time is three hours behind the UTC time in saleJson's sale_date.
        QCOMPARE(row.data(SalesHistoryModel::DateTextRole).toString(),
                 QStringLiteral("10/03/2024 12:30"));
        QCOMPARE(row.data(SalesHistoryModel::FinalAmountRole).toDouble(), 10.5);
        QCOMPARE(row.data(SalesHistoryModel::ItemCountRole).toInt(), 1);
        // saleJson sends an empty payments list, which is shown as N/A.
        QCOMPARE(row.data(SalesHistoryModel::PaymentRole).toString(), QStringLiteral("N/A"));
        QCOMPARE(row.data(SalesHistoryModel::StatusTextRole).toString(),
                 QStringLiteral("Pendente"));
        QVERIFY(row.data(SalesHistoryModel::IsPendingRole).toBool());
    }

    // No backend is installed here; only the query state and the count of changed signals are
    // checked.
    void filtersChangeWithoutLoading() {
        SalesHistoryProvider history;
        QSignalSpy changed(&history, &SalesHistoryProvider::changed);
        history.setStatus(QStringLiteral("pending"));
        history.setPeriod(QDate(2024, 3, 1), QDate(2024, 3, 10));
        history.setSearch(QStringLiteral("ana"));
        // Each of the three setters emits changed once, including setPeriod with both dates.
        QCOMPARE(changed.count(), 3);
        QVERIFY(history.query().hasFilters());
        history.clearFilters();
        // After clearFilters the query equals a default-constructed SalesHistoryQuery.
        QCOMPARE(history.query(), SalesHistoryQuery{});
        QVERIFY(!history.query().hasFilters());
    }
};

// Runs the tests with a non-GUI application object, since only item models and signals are used.
QTEST_GUILESS_MAIN(TestSalesHistoryModel)
#include "tst_sales_history_model.moc"
