// The stock-movement history model against the fake backend: what it asks
// for, which records it keeps, when paging ends, how it reports failures,
// and the item model the tab draws from it.
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include "hang_wait.h"
#include "providers/stock_movement_list_model.h"
#include "providers/stock_movements_provider.h"
#include "test_support.h"

// Registering FakeReply as a metatype lets it be used as a QTest data column in failures_data.
Q_DECLARE_METATYPE(FakeReply)

using namespace std::chrono_literals;

namespace {

// Builds the JSON for one movement record, by default an "in" of 5 that takes stock from 10 to 15.
// The "extra" text is inserted just before the closing brace, so it must start with a comma. An
// empty type yields "movement_type":"", which the provider drops.
QByteArray movementJson(qint64 id, const QString& type = QStringLiteral("in"), qint64 quantity = 5,
                        qint64 previous = 10, qint64 next = 15, const QString& extra = {}) {
    return QStringLiteral(R"({"id":%1,"company_id":1,"product_id":7,"movement_type":"%2",)"
                          R"("quantity":%3,"previous_quantity":%4,"new_quantity":%5,"user_id":2,)"
                          R"("created_at":"2025-03-01 14:05:00"%6})")
        .arg(id)
        .arg(type)
        .arg(quantity)
        .arg(previous)
        .arg(next)
        .arg(extra)
        .toUtf8();
}

// Joins the records with commas and consecutive ids. For example, ids(1, 50) gives the records
// with ids 1 through 50.
QByteArray ids(int first, int count) {
    QByteArray items;
    for (int i = 0; i < count; ++i) items += (i ? "," : "") + movementJson(first + i);
    return items;
}

// Wraps the records in a successful movements envelope. "rest" follows the closing bracket of the
// array, so it must start with a comma; the default gives a total of 200. delayMs holds the reply
// back so a request can be observed while it is still pending.
FakeReply page(const QByteArray& items, const QByteArray& rest = R"(,"total":200)",
               int delayMs = 0) {
    FakeReply reply = FakeReply::json(
        200, R"({"success":true,"data":{"movements":[)" + items + "]" + rest + "}}");
    reply.delayMs = delayMs;
    return reply;
}

QString query(const RecordedRequest& request) {
    return QString::fromLatin1(request.rawQuery);
}

QList<qint64> idsOf(const QList<StockMovement>& movements) {
    QList<qint64> out;
    for (const StockMovement& m : movements) out.append(m.id);
    return out;
}

}  // namespace

class TestStockMovementsProvider : public QObject {
    Q_OBJECT

private slots:
    void pagesAppendAndCarryTotalAndStats() {
        FakeBackend backend;
        TransportUnderTest transport(backend);
        const QByteArray stats = R"(,"total":60,"stats":{"in":{"count":3,"quantity":12}})";
        // The two replies are served in order, one per request: the first request gets ids 1 to 50
        // and loadMore gets ids 51 to 60.
        backend.on("GET", QStringLiteral("stock_movements.php"),
                   {page(ids(1, 50), stats), page(ids(51, 10), stats)});
        StockMovementsProvider model;
        QSignalSpy changed(&model, &ChangeNotifier::changed);

        awaitTask(model.loadMovements(true));
        QCOMPARE(query(backend.last()), QStringLiteral("limit=50&offset=0"));
        QCOMPARE(model.movements().size(), 50);
        QCOMPARE(model.total(), 60);
        // 50 of the 60 announced records are loaded, so another page remains.
        QVERIFY(model.hasMore());
        QVERIFY(model.stats());
        QCOMPARE(model.stats()->value(u"in").value(u"quantity").toInteger(), 12);
        QVERIFY(!model.isLoading() && !model.error());
        QCOMPARE(changed.count(), 2);  // loading on, then the page

        // The next offset is 50, the size of the first page. After this second page, 60 records
        // match the total and paging ends.
        awaitTask(model.loadMore());
        QCOMPARE(query(backend.last()), QStringLiteral("limit=50&offset=50"));
        QCOMPARE(model.movements().size(), 60);
        QCOMPARE(model.movements().first().id, 1);
        QCOMPARE(model.movements().last().id, 60);
        QVERIFY(!model.hasMore());
    }

    // The rows the tab draws are the provider's own: a further page adds its
    // rows after the shown ones (the view keeps its place), a refresh keeps
    // them until its reply puts the new first page in.
    void theModelHoldsThePages() {
        FakeBackend backend;
        TransportUnderTest transport(backend);
        backend.on("GET", QStringLiteral("stock_movements.php"),
                   {page(ids(1, 50)), page(ids(51, 10)), page(ids(100, 2), R"(,"total":2)", 100)});
        StockMovementsProvider provider;
        StockMovementListModel* model = provider.model();
        // The tester checks the model's invariants on every signal for the rest of the test.
        QAbstractItemModelTester tester(model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        awaitTask(provider.loadMovements(true));
        QCOMPARE(model->rowCount(), 50);

        QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(model, &QAbstractItemModel::modelReset);
        awaitTask(provider.loadMore());
        QCOMPARE(model->rowCount(), 60);
        QCOMPARE(model->movementAt(59).id, 60);
        // The rows of the second page are inserted in one block after the first 50, without
        // resetting the model.
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(reset.count(), 0);

        // Started but not awaited. Because its reply is delayed, the old 60 rows must still be
        // there.
        QCoro::Task<> refresh = provider.loadMovements(true);
        QCOMPARE(model->rowCount(), 60);  // kept until the reply replaces them
        awaitTask(std::move(refresh));
        QCOMPARE(idsOf(model->movements()), (QList<qint64>{100, 101}));
        // Comparing addresses shows the provider and the model expose one and the same list.
        QCOMPARE(&provider.movements(), &model->movements());
    }

    // Records without a type or a quantity are dropped; a short page ends the
    // history even though fewer records are loaded than "total" says.
    void droppedRecordsDoNotKeepPagingAlive() {
        FakeBackend backend;
        TransportUnderTest transport(backend);
        // Record 2 has an empty type and record 3 has a quantity of 0, so only records 1 and 4 are
        // kept.
        const QByteArray items = movementJson(1) + "," + movementJson(2, QString(), 5) + "," +
                                 movementJson(3, QStringLiteral("out"), 0) + "," + movementJson(4);
        backend.on("GET", QStringLiteral("stock_movements.php"), page(items, R"(,"total":4)"));
        StockMovementsProvider model;
        awaitTask(model.loadMovements(true));
        QCOMPARE(idsOf(model.movements()), (QList<qint64>{1, 4}));
        QCOMPARE(model.total(), 4);
        // The reply held 4 records, fewer than the 50 a page asks for. That short page ends paging
        // even though the total of 4 is more than the 2 kept records.
        QVERIFY(!model.hasMore());
        awaitTask(model.loadMore());
        // Since hasMore is false, loadMore sends no request at all.
        QCOMPARE(backend.requests().size(), 1);
    }

    void pagingStops_data() {
        QTest::addColumn<QByteArray>("firstPage");
        QTest::addColumn<QByteArray>("rest");
        QTest::addColumn<bool>("hasMore");
        // A full page whose records were partly dropped still has a successor.
        QByteArray fullWithDrops = ids(1, 49) + "," + movementJson(50, QString());
        // A full page of 50 with a total of 51 leaves one more record to fetch.
        QTest::newRow("full page, more behind")
            << ids(1, 50) << QByteArray(R"(,"total":51)") << true;
        // 50 records arrived but only 49 were kept. The page still counts as full, so fullness
        // goes by the records received, not those kept.
        QTest::newRow("full page with drops, more behind")
            << fullWithDrops << QByteArray(R"(,"total":120)") << true;
        QTest::newRow("full page reaching total")
            << ids(1, 50) << QByteArray(R"(,"total":50)") << false;
        QTest::newRow("short page under a larger total")
            << ids(1, 49) << QByteArray(R"(,"total":500)") << false;
        // Without a total, even a full page does not allow a further request.
        QTest::newRow("total absent") << ids(1, 50) << QByteArray() << false;
    }
    void pagingStops() {
        QFETCH(QByteArray, firstPage);
        QFETCH(QByteArray, rest);
        QFETCH(bool, hasMore);
        FakeBackend backend;
        TransportUnderTest transport(backend);
        backend.on("GET", QStringLiteral("stock_movements.php"), page(firstPage, rest));
        StockMovementsProvider model;
        awaitTask(model.loadMovements(true));
        QCOMPARE(model.hasMore(), hasMore);
        awaitTask(model.loadMore());
        QCOMPARE(backend.requests().size(), hasMore ? 2 : 1);
        if (hasMore) QCOMPARE(query(backend.last()), QStringLiteral("limit=50&offset=50"));
    }

    void filtersReloadFromTheFirstPage() {
        FakeBackend backend;
        TransportUnderTest transport(backend);
        // This single reply is served to every request, so each reload brings 50 rows.
        backend.on("GET", QStringLiteral("stock_movements.php"), page(ids(1, 50)));
        StockMovementsProvider model;
        awaitTask(model.loadMovements(true));
        awaitTask(model.loadMore());
        // After loadMore the offset is 50, and the two pages hold 100 rows.
        QCOMPARE(model.offset(), 50);
        QCOMPARE(model.movements().size(), 100);

        model.filterByMovementType(QStringLiteral("in"));
        QCOMPARE(model.movements().size(), 0);  // emptied at once, before the reply
        QTRY_COMPARE_WITH_TIMEOUT(backend.requests().size(), 3, kHangMs);
        QTRY_VERIFY_WITH_TIMEOUT(!model.isLoading(), kHangMs);
        // Changing the filter restarts at offset 0.
        QCOMPARE(query(backend.last()), QStringLiteral("limit=50&offset=0&movement_type=in"));
        QCOMPARE(model.movements().size(), 50);

        model.setStartDate(QStringLiteral("2025-03-01"));
        QCOMPARE(model.startDate(), std::optional<QString>(QStringLiteral("2025-03-01")));
        QTRY_COMPARE_WITH_TIMEOUT(backend.requests().size(), 4, kHangMs);
        model.setEndDate(QStringLiteral("2025-03-31"));
        QTRY_COMPARE_WITH_TIMEOUT(backend.requests().size(), 5, kHangMs);
        // The parameters appear in a fixed order: movement_type, then start_date, then end_date.
        QCOMPARE(
            query(backend.last()),
            QStringLiteral(
                "limit=50&offset=0&movement_type=in&start_date=2025-03-01&end_date=2025-03-31"));
        // An empty string clears the start date rather than sending an empty value, so start_date
        // leaves the query.
        model.setStartDate(QString());
        QCOMPARE(model.startDate(), std::optional<QString>());
        QTRY_COMPARE_WITH_TIMEOUT(backend.requests().size(), 6, kHangMs);
        QCOMPARE(query(backend.last()),
                 QStringLiteral("limit=50&offset=0&movement_type=in&end_date=2025-03-31"));

        // Clearing all three filters at once sends just one request, the seventh, with none of the
        // filter parameters.
        model.clearFilters();
        QVERIFY(!model.movementType() && !model.startDate() && !model.endDate());
        QTRY_COMPARE_WITH_TIMEOUT(backend.requests().size(), 7, kHangMs);
        QCOMPARE(query(backend.last()), QStringLiteral("limit=50&offset=0"));
        QTRY_VERIFY_WITH_TIMEOUT(!model.isLoading(), kHangMs);
    }

    // A page asked for under the old filter that arrives after the new one's
    // is not applied.
    void onlyTheNewestRequestIsApplied() {
        FakeBackend backend;
        TransportUnderTest transport(backend);
        backend.on("GET", QStringLiteral("stock_movements.php"),
                   {page(ids(1, 3), R"(,"total":3)", 400), page(ids(100, 2), R"(,"total":2)")});
        StockMovementsProvider model;
        QCoro::Task<> first = model.loadMovements(true);
        model.filterByMovementType(QStringLiteral("out"));
        // Awaiting the old request lets its late reply come in. The rows that follow must still be
        // those of the newer request.
        awaitTask(std::move(first));
        QTRY_COMPARE_WITH_TIMEOUT(backend.requests().size(), 2, kHangMs);
        QTRY_VERIFY_WITH_TIMEOUT(!model.isLoading(), kHangMs);
        QCOMPARE(idsOf(model.movements()), (QList<qint64>{100, 101}));
        QCOMPARE(model.total(), 2);
    }

    void failures_data() {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("kept");
        // "error" is a prefix of the expected message, and "kept" is the number of rows that must
        // remain afterwards.
        QTest::newRow("refused with a message")
            << FakeReply::json(200, R"({"success":false,"message":"Sem acesso"})") << "Sem acesso"
            << 0;
        QTest::newRow("refused without a message") << FakeReply::json(200, R"({"success":false})")
                                                   << "Erro ao carregar movimentações" << 0;
        // A single record whose id is not a number fails the whole page, so no rows are kept.
        QTest::newRow("unreadable movement fails the page")
            << page(movementJson(1) + R"(,{"id":"x"})")
            << "Erro ao carregar movimentações: resposta do servidor em formato inesperado" << 0;
        // A total that is a string is reported as an error, yet the record that was read stays in
        // the list.
        QTest::newRow("total not whole keeps the page")
            << page(movementJson(1), R"(,"total":"12")") << "Erro ao carregar movimentações: " << 1;
        QTest::newRow("stats not an object keeps the page")
            << page(movementJson(1), R"(,"total":1,"stats":[])")
            << "Erro ao carregar movimentações: " << 1;
        // The server error message wraps the transport's message after three attempts. Only its
        // prefix is compared.
        QTest::newRow("server error")
            << FakeReply::raw(500, "{}", "application/json")
            << "Erro ao carregar movimentações: Erro ao carregar movimentações: Erro de conexão "
               "após 3 tentativas: Erro desconhecido"
            << 0;
    }
    void failures() {
        QFETCH(FakeReply, reply);
        QFETCH(QString, error);
        QFETCH(int, kept);
        FakeBackend backend;
        TransportUnderTest transport(backend);
        backend.on("GET", QStringLiteral("stock_movements.php"), reply);
        StockMovementsProvider model;
        awaitTask(model.loadMovements(true));
        QVERIFY(model.error());
        QVERIFY2(model.error()->startsWith(error), qPrintable(*model.error()));
        QCOMPARE(model.movements().size(), kept);
        QVERIFY(!model.isLoading());
        // After any failure, paging stops.
        QVERIFY(!model.hasMore());
        // Rows this very reply brought are the newest: no notice calls them old.
        QVERIFY(!model.keptSince());
    }

    void listModelRows_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("previous");
        QTest::addColumn<int>("next");
        QTest::addColumn<bool>("increase");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("label");
        // The quantity text always shows the record's quantity of 5, never the difference. For
        // example, going from 10 to 12 still reads "+5". The sign follows IsIncreaseRole.
        QTest::newRow("entry") << "in" << 10 << 15 << true << "+5"
                               << "Entrada";
        QTest::newRow("exit") << "out" << 10 << 5 << false << "-5"
                              << "Saída";
        QTest::newRow("adjustment up") << "adjustment" << 10 << 12 << true << "+5"
                                       << "Ajuste";
        QTest::newRow("adjustment down") << "adjustment" << 10 << 8 << false << "-5"
                                         << "Ajuste";
        // For adjustments, the increase flag is true only when the new quantity is above the
        // previous one. A level adjustment from 10 to 10 therefore reads as a decrease, "-5".
        QTest::newRow("adjustment level") << "adjustment" << 10 << 10 << false << "-5"
                                          << "Ajuste";
        QTest::newRow("transfer") << "transfer" << 10 << 5 << false << "-5"
                                  << "Transferência";
        // An unknown type code is shown as its own label.
        QTest::newRow("unknown type") << "loss" << 10 << 5 << false << "-5"
                                      << "loss";
    }
    void listModelRows() {
        QFETCH(QString, type);
        QFETCH(int, previous);
        QFETCH(int, next);
        QFETCH(bool, increase);
        QFETCH(QString, quantity);
        QFETCH(QString, label);
        StockMovementListModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        const StockMovement m =
            StockMovement::fromJson(OrderedJson::parse(movementJson(1, type, 5, previous, next)));
        model.setMovements({m});
        const QModelIndex row = model.index(0);
        QCOMPARE(row.data(StockMovementListModel::IsIncreaseRole).toBool(), increase);
        QCOMPARE(row.data(StockMovementListModel::QuantityTextRole).toString(), quantity);
        QCOMPARE(row.data(StockMovementListModel::TypeLabelRole).toString(), label);
    }

    void listModelTexts() {
        StockMovementListModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        const auto read = [](const QByteArray& json) {
            return StockMovement::fromJson(OrderedJson::parse(json));
        };
        // This record has no product or user name and an empty reason, so the texts fall back to
        // ids, as in "Produto #7" from product_id 7.
        const StockMovement bare = read(
            movementJson(1, QStringLiteral("in"), 5, 0, 5, QStringLiteral(",\"reason\":\"\"")));
        const StockMovement named = read(movementJson(
            2, QStringLiteral("out"), 2, 5, 3,
            QStringLiteral(
                ",\"product_name\":\"Arroz\",\"product_sku\":\"A1\",\"variation_name\":\"5 kg\","
                "\"reason\":\"Venda #9\",\"user_name\":\"Ana\"")));
        model.setMovements({bare});
        QCOMPARE(model.index(0).data(StockMovementListModel::TitleRole).toString(),
                 QStringLiteral("Produto #7"));
        QCOMPARE(model.index(0).data(StockMovementListModel::UserTextRole).toString(),
                 QStringLiteral("Usuário #2"));
        // An empty reason comes back as a null value, the same as an absent one.
        QVERIFY(model.index(0).data(StockMovementListModel::ReasonRole).isNull());
        QVERIFY(model.index(0).data(StockMovementListModel::SkuRole).isNull());
        // The stored "2025-03-01 14:05:00" is shown as day/month/year hours:minutes.
        QCOMPARE(model.index(0).data(StockMovementListModel::CreatedAtTextRole).toString(),
                 QStringLiteral("01/03/2025 14:05"));

        // A further page inserts rows rather than resetting the list.
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        // The new list begins with the rows already shown, so only the added row is inserted.
        model.setMovements({bare, named});
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(reset.count(), 0);
        const QModelIndex row = model.index(1);
        QCOMPARE(row.data(StockMovementListModel::TitleRole).toString(), QStringLiteral("Arroz"));
        QCOMPARE(row.data(StockMovementListModel::SkuRole).toString(), QStringLiteral("A1"));
        QCOMPARE(row.data(StockMovementListModel::VariationRole).toString(),
                 QStringLiteral("5 kg"));
        QCOMPARE(row.data(StockMovementListModel::ReasonRole).toString(),
                 QStringLiteral("Venda #9"));
        QCOMPARE(row.data(StockMovementListModel::UserTextRole).toString(), QStringLiteral("Ana"));

        // A refreshed list starts over.
        model.setMovements({named});
        // A list that does not start with the rows already shown resets the model instead of
        // inserting.
        QCOMPARE(reset.count(), 1);
        QCOMPARE(model.rowCount(), 1);
    }
};

// A QCoreApplication without widgets is enough here, since these tests only drive the provider and
// its item model.
QTEST_GUILESS_MAIN(TestStockMovementsProvider)
#include "tst_stock_movements_provider.moc"
