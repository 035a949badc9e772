// Every provider that loads a list: a load begun before another, answered
// after it, is dropped, whatever kind of load each is: only the newest is
// applied.
#include <QTest>
#include <functional>
#include <memory>

#include "providers/customer_list_model.h"
#include "providers/customers_provider.h"
#include "providers/products_provider.h"
#include "providers/sales_history_model.h"
#include "providers/sales_history_provider.h"
#include "providers/stock_movements_provider.h"
#include "services/api_service.h"
#include "test_support.h"

namespace {

// How long the older load's reply takes; the newer one answers at once.
constexpr int kSlowMs = 400;

FakeReply delayed(FakeReply reply, int delayMs) {
    reply.delayMs = delayMs;
    return reply;
}

// The body of one list holding one record with `id`, per list.
QByteArray productsBody(qint64 id) {
    return QStringLiteral(R"({"success":true,"data":[{"id":%1,"name":"Produto %1","sale_price":1,)"
                          R"("stock_quantity":1,"min_stock":0}]})")
        .arg(id)
        .toUtf8();
}
QByteArray movementsBody(qint64 id) {
    return QStringLiteral(
               R"({"success":true,"data":{"movements":[{"id":%1,"company_id":1,"product_id":7,)"
               R"("movement_type":"in","quantity":5,"previous_quantity":1,"new_quantity":6,)"
               R"("user_id":2,"created_at":"2025-03-01 14:05:00"}],"total":1}})")
        .arg(id)
        .toUtf8();
}
QByteArray salesBody(qint64 id) {
    return QStringLiteral(
               R"({"success":true,"data":{"data":[{"id":%1,"customer_name":"Cliente",)"
               R"("final_amount":"10.50","status":"completed","sale_date":"2024-03-10T15:30:00Z",)"
               R"("items":[],"payments":[]}],"pagination":{"has_more":false}}})")
        .arg(id)
        .toUtf8();
}
QByteArray customersBody(qint64 id) {
    return QStringLiteral(
               R"({"success":true,"customers":[{"id":%1,"company_id":1,"name":"Cliente %1",)"
               R"("credit_limit":100,"pending_debt":0,"is_active":1}],)"
               R"("pagination":{"total_pages":1,"total":1}})")
        .arg(id)
        .toUtf8();
}

// One provider under test: its two loads and what its list shows.
struct Racer {
    std::shared_ptr<QObject> owner;
    std::function<QCoro::Task<>()> older;
    std::function<QCoro::Task<>()> newer;
    // The id of the first row shown, 0 when none; the error, if any.
    std::function<qint64()> firstId;
    std::function<bool()> failed;
};

Racer products(int olderKind, int newerKind) {
    auto model = std::make_shared<ProductsProvider>();
    // 0 full load, 1 refresh (the first page), 2 server search ("ab"), 3 server
    // search ("abc"), 4 the next page.
    auto load = [model](int kind) -> QCoro::Task<> {
        switch (kind) {
            case 0:
                return model->loadAllProducts();
            case 1:
                return model->loadProducts(true);
            case 2:
                return model->searchProductsFromApi(QStringLiteral("ab"));
            case 3:
                return model->searchProductsFromApi(QStringLiteral("abc"));
            default:
                return model->loadProducts();
        }
    };
    return {model, [load, olderKind] { return load(olderKind); },
            [load, newerKind] { return load(newerKind); },
            [model] {
                return model->products().isEmpty() ? 0 : model->products().at(0).id.value_or(0);
            },
            [model] { return model->error().has_value(); }};
}

Racer movements() {
    auto model = std::make_shared<StockMovementsProvider>();
    auto load = [model] { return model->loadMovements(true); };
    return {model, load, load,
            [model] { return model->movements().isEmpty() ? 0 : model->movements().at(0).id; },
            [model] { return model->error().has_value(); }};
}

Racer sales() {
    auto model = std::make_shared<SalesHistoryProvider>();
    auto load = [model] { return model->loadSales(); };
    return {model, load, load,
            [model] {
                const SalesHistoryModel& rows = *model->model();
                return rows.saleCount() == 0 ? 0 : rows.saleAt(0)->id;
            },
            [model] { return model->hasFailed(); }};
}

Racer customers() {
    auto model = std::make_shared<CustomersProvider>();
    auto load = [model] { return model->loadCustomers(true); };
    return {model, load, load,
            [model] {
                const CustomerListModel& rows = *model->model();
                return rows.rowCount() == 0 ? 0 : rows.customerAt(0).id;
            },
            [model] { return !model->loadError().isEmpty(); }};
}

}  // namespace

Q_DECLARE_METATYPE(std::function<Racer()>)
Q_DECLARE_METATYPE(std::function<QByteArray(qint64)>)

class TestNewestLoadCounts : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { ApiService::clearAuthToken(); }

    void anOlderLoadAnsweredLastIsDropped_data() {
        QTest::addColumn<std::function<Racer()>>("make");
        QTest::addColumn<QString>("path");
        QTest::addColumn<std::function<QByteArray(qint64)>>("body");
        const std::function<QByteArray(qint64)> product = productsBody;
        const QString productsPath = QStringLiteral("products.php");
        auto productRace = [](int older, int newer) {
            return std::function<Racer()>([older, newer] { return products(older, newer); });
        };
        QTest::newRow("products: search ab, then abc")
            << productRace(2, 3) << productsPath << product;
        QTest::newRow("products: search, then the whole list (the text cleared)")
            << productRace(2, 0) << productsPath << product;
        QTest::newRow("products: whole list, then a search")
            << productRace(0, 2) << productsPath << product;
        QTest::newRow("products: first page, then the whole list")
            << productRace(1, 0) << productsPath << product;
        QTest::newRow("products: a next page, then a search")
            << productRace(4, 2) << productsPath << product;
        QTest::newRow("stock movements")
            << std::function<Racer()>(movements) << QStringLiteral("stock_movements.php")
            << std::function<QByteArray(qint64)>(movementsBody);
        QTest::newRow("sales history")
            << std::function<Racer()>(sales) << QStringLiteral("list_sales.php")
            << std::function<QByteArray(qint64)>(salesBody);
        QTest::newRow("customers")
            << std::function<Racer()>(customers) << QStringLiteral("customers.php")
            << std::function<QByteArray(qint64)>(customersBody);
    }
    void anOlderLoadAnsweredLastIsDropped() {
        QFETCH(std::function<Racer()>, make);
        QFETCH(QString, path);
        QFETCH(std::function<QByteArray(qint64)>, body);
        FakeBackend backend;
        TransportUnderTest transport(backend);
        ApiService::setAuthToken(QStringLiteral("tok"));  // the customers' service asks for one
        // Answers in the order asked: the older load's slowly, the newer's at once.
        backend.on(
            "GET", path,
            {delayed(FakeReply::json(200, body(1)), kSlowMs), FakeReply::json(200, body(2))});
        const Racer racer = make();

        QCoro::Task<> first = racer.older();
        QTRY_COMPARE(backend.requests().size(), 1);
        QCoro::Task<> second = racer.newer();
        awaitTask(std::move(second));
        QCOMPARE(racer.firstId(), 2);
        awaitTask(std::move(first));
        QCOMPARE(racer.firstId(), 2);
        QVERIFY(!racer.failed());
        QCOMPARE(backend.requests().size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestNewestLoadCounts)
#include "tst_newest_load_counts.moc"
