// Every provider that loads a list: a load begun before another, answered
// after it, is dropped, whatever kind of load each is: only the newest is
// applied. And one rule for the offset of every paged list: it moves only
// when a reply is taken, so a refresh that fails or is overtaken leaves the
// list and its next page as they were, and a refresh asked for while a page
// loads is never lost.
#include <QTest>
#include <algorithm>
#include <functional>
#include <memory>

#include "providers/customer_list_model.h"
#include "providers/customers_provider.h"
#include "providers/products_provider.h"
#include "providers/sales_history_model.h"
#include "providers/sales_history_provider.h"
#include "providers/stock_movements_provider.h"
#include "providers/user_list_model.h"
#include "providers/users_provider.h"
#include "services/api_service.h"
#include "services/customer_service.h"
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

QByteArray usersBody(qint64 id) {
    return QStringLiteral(R"({"success":true,"data":{"users":[{"id":%1,"name":"Usuário %1",)"
                          R"("user_type":"seller","user_level":5}]}})")
        .arg(id)
        .toUtf8();
}

Racer users() {
    auto model = std::make_shared<UsersProvider>();
    return {model, [model] { return model->load(QStringLiteral("an")); },
            [model] { return model->load(QStringLiteral("ana")); },
            [model] {
                const UserListModel& rows = *model->model();
                return rows.rowCount() == 0
                           ? qint64(0)
                           : rows.index(0).data(UserListModel::UserIdRole).toLongLong();
            },
            [model] { return model->hasFailed(); }};
}

// ---- The offset rule, over every paged list -------------------------------

// The stand-in's catalogue: three pages, the last one half full. Every
// successful first page starts a new generation of the list, and each row's
// id tells both: generation × 1000 + its place in the list (from 1).
constexpr int kPages = 3;

qint64 rowId(int generation, int place) {
    return qint64(generation) * 1000 + place + 1;
}

// One list provider seen the way its screen sees it: a load that replaces
// the list, the next page, the rows shown and the load state; and the
// backend's side: the route, which page a request asks for, a page's body.
struct PagedList {
    std::shared_ptr<QObject> owner;
    QString path;
    int pageSize = 0;
    std::function<QCoro::Task<>()> replace;
    std::function<QCoro::Task<>()> next;  // empty: the list has no pages
    std::function<QList<qint64>()> ids;
    std::function<bool()> loading;
    std::function<int(const RecordedRequest&)> pageAsked;  // from 0
    std::function<QByteArray(int page, const QList<qint64>& ids, bool more)> body;
};

int queryNumber(const RecordedRequest& request, const QString& key) {
    for (const auto& [name, value] : request.query())
        if (name == key) return value.toInt();
    return -1;
}

QByteArray joined(const QList<qint64>& ids, const QString& pattern) {
    QStringList rows;
    for (qint64 id : ids) rows.append(pattern.arg(id));
    return rows.join(u',').toUtf8();
}

PagedList productList() {
    auto model = std::make_shared<ProductsProvider>();
    PagedList list;
    list.owner = model;
    list.path = QStringLiteral("products.php");
    list.pageSize = ProductsProvider::kPageSize;
    list.replace = [model] { return model->loadProducts(true); };
    list.next = [model] { return model->loadProducts(); };
    list.ids = [model] {
        QList<qint64> ids;
        for (const Product& p : model->products()) ids.append(p.id.value_or(0));
        return ids;
    };
    list.loading = [model] { return model->isLoading(); };
    list.pageAsked = [](const RecordedRequest& r) {
        return queryNumber(r, QStringLiteral("offset")) / ProductsProvider::kPageSize;
    };
    list.body = [](int, const QList<qint64>& ids, bool) {
        return R"({"success":true,"data":[)" +
               joined(ids, QStringLiteral(R"({"id":%1,"name":"P","sale_price":1,)"
                                          R"("stock_quantity":1,"min_stock":0})")) +
               "]}";
    };
    return list;
}

PagedList customerList() {
    auto model = std::make_shared<CustomersProvider>();
    PagedList list;
    list.owner = model;
    list.path = QStringLiteral("customers.php");
    list.pageSize = CustomerService::kPageSize;
    list.replace = [model] { return model->loadCustomers(true); };
    list.next = [model] { return model->loadMoreCustomers(); };
    list.ids = [model] {
        QList<qint64> ids;
        const CustomerListModel& rows = *model->model();
        for (int row = 0; row < rows.rowCount(); ++row) ids.append(rows.customerAt(row).id);
        return ids;
    };
    list.loading = [model] { return model->isLoading(); };
    list.pageAsked = [](const RecordedRequest& r) {
        return queryNumber(r, QStringLiteral("page")) - 1;
    };
    list.body = [](int, const QList<qint64>& ids, bool) {
        return R"({"success":true,"customers":[)" +
               joined(ids,
                      QStringLiteral(R"({"id":%1,"company_id":1,"name":"Cliente %1",)"
                                     R"("credit_limit":100,"pending_debt":0,"is_active":1})")) +
               R"(],"pagination":{"total_pages":)" + QByteArray::number(kPages) + "}}";
    };
    return list;
}

PagedList salesList() {
    auto model = std::make_shared<SalesHistoryProvider>();
    PagedList list;
    list.owner = model;
    list.path = QStringLiteral("list_sales.php");
    list.pageSize = SalesHistoryProvider::kRowsPerPage;
    list.replace = [model] { return model->loadSales(); };
    list.next = [model] { return model->loadSales(true); };
    list.ids = [model] {
        QList<qint64> ids;
        const SalesHistoryModel& rows = *model->model();
        for (int row = 0; row < rows.saleCount(); ++row) ids.append(rows.saleAt(row)->id);
        return ids;
    };
    list.loading = [model] { return model->isLoading(); };
    list.pageAsked = [](const RecordedRequest& r) {
        return queryNumber(r, QStringLiteral("offset")) / SalesHistoryProvider::kRowsPerPage;
    };
    list.body = [](int, const QList<qint64>& ids, bool more) {
        return R"({"success":true,"data":{"data":[)" +
               joined(ids, QStringLiteral(R"({"id":%1,"customer_name":"Cliente",)"
                                          R"("final_amount":"10.50","status":"completed",)"
                                          R"("sale_date":"2024-03-10T15:30:00Z","items":[],)"
                                          R"("payments":[]})")) +
               R"(],"pagination":{"has_more":)" + (more ? "true" : "false") + "}}}";
    };
    return list;
}

PagedList movementList() {
    auto model = std::make_shared<StockMovementsProvider>();
    PagedList list;
    list.owner = model;
    list.path = QStringLiteral("stock_movements.php");
    list.pageSize = StockMovementsProvider::kPageSize;
    list.replace = [model] { return model->loadMovements(true); };
    list.next = [model] { return model->loadMore(); };
    list.ids = [model] {
        QList<qint64> ids;
        for (const StockMovement& m : model->movements()) ids.append(m.id);
        return ids;
    };
    list.loading = [model] { return model->isLoading(); };
    list.pageAsked = [](const RecordedRequest& r) {
        return queryNumber(r, QStringLiteral("offset")) / StockMovementsProvider::kPageSize;
    };
    list.body = [](int, const QList<qint64>& ids, bool) {
        return R"({"success":true,"data":{"movements":[)" +
               joined(ids, QStringLiteral(R"({"id":%1,"company_id":1,"product_id":7,)"
                                          R"("movement_type":"in","quantity":5,)"
                                          R"("previous_quantity":1,"new_quantity":6,)"
                                          R"("user_id":2,"created_at":"2025-03-01 14:05:00"})")) +
               R"(],"total":)" + QByteArray::number(kPages * StockMovementsProvider::kPageSize) +
               "}}";
    };
    return list;
}

PagedList userList() {
    auto model = std::make_shared<UsersProvider>();
    PagedList list;
    list.owner = model;
    list.path = QStringLiteral("user_management");
    list.pageSize = 10;
    list.replace = [model] { return model->load(QString()); };
    list.ids = [model] {
        QList<qint64> ids;
        const UserListModel& rows = *model->model();
        for (int row = 0; row < rows.rowCount(); ++row)
            ids.append(rows.index(row).data(UserListModel::UserIdRole).toLongLong());
        return ids;
    };
    list.loading = [model] { return model->isLoading(); };
    list.pageAsked = [](const RecordedRequest&) { return 0; };
    list.body = [](int, const QList<qint64>& ids, bool) {
        return R"({"success":true,"data":{"users":[)" +
               joined(ids, QStringLiteral(R"({"id":%1,"name":"Usuário","user_type":"seller",)"
                                          R"("user_level":5})")) +
               "]}}";
    };
    return list;
}

// The stand-in behind every list: pages of the current generation, a
// failure from a given page on, one page of one generation answered slowly.
struct Catalogue {
    int generation = 0;
    int failFrom = kPages;  // pages from here on fail
    int slowGeneration = -1;
    int slowPage = -1;

    FakeReply answer(const PagedList& list, const RecordedRequest& request) {
        const int page = list.next ? list.pageAsked(request) : 0;
        if (page >= failFrom)
            return FakeReply::json(500, R"({"success":false,"message":"Banco fora do ar"})");
        if (page == 0) ++generation;
        const bool last = !list.next || page + 1 >= kPages;
        const int rows = last && list.next ? list.pageSize / 2 : list.pageSize;
        QList<qint64> ids;
        for (int i = 0; i < rows; ++i) ids.append(rowId(generation, page * list.pageSize + i));
        FakeReply reply = FakeReply::json(200, list.body(page, ids, !last));
        if (generation == slowGeneration && page == slowPage) reply.delayMs = kSlowMs;
        return reply;
    }
};

// The ids of the first `count` rows of a generation.
QList<qint64> rowsOf(int generation, int count) {
    QList<qint64> ids;
    for (int i = 0; i < count; ++i) ids.append(rowId(generation, i));
    return ids;
}

QList<qint64> sorted(QList<qint64> ids) {
    std::sort(ids.begin(), ids.end());
    return ids;
}

}  // namespace

Q_DECLARE_METATYPE(std::function<PagedList()>)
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
        QTest::newRow("users: a search, then a longer one")
            << std::function<Racer()>(users) << QStringLiteral("user_management")
            << std::function<QByteArray(qint64)>(usersBody);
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

    void aFailedRefreshKeepsTheListAndItsNextPage_data() {
        QTest::addColumn<std::function<PagedList()>>("make");
        QTest::newRow("products") << std::function<PagedList()>(productList);
        QTest::newRow("customers") << std::function<PagedList()>(customerList);
        QTest::newRow("sales history") << std::function<PagedList()>(salesList);
        QTest::newRow("stock movements") << std::function<PagedList()>(movementList);
        QTest::newRow("users") << std::function<PagedList()>(userList);
    }
    // Two pages shown; a refresh fails (the list is cleared of a search, a
    // sale asks for the new stock): the two pages stay, and the next page
    // asks for the third, never for the first again.
    void aFailedRefreshKeepsTheListAndItsNextPage() {
        QFETCH(std::function<PagedList()>, make);
        FakeBackend backend;
        TransportUnderTest transport(backend);
        ApiService::setAuthToken(QStringLiteral("tok"));
        const PagedList list = make();
        Catalogue catalogue;
        backend.setFallback([&](const RecordedRequest& r) { return catalogue.answer(list, r); });
        const int shownPages = list.next ? 2 : 1;

        // The customers read on by themselves and stop at the failing third page.
        catalogue.failFrom = shownPages;
        awaitTask(list.replace());
        QTRY_VERIFY(!list.loading());
        if (list.ids().size() < shownPages * list.pageSize) {
            awaitTask(list.next());
            QTRY_VERIFY(!list.loading());
        }
        const QList<qint64> shown = rowsOf(1, shownPages * list.pageSize);
        QCOMPARE(sorted(list.ids()), shown);

        catalogue.failFrom = 0;
        awaitTask(list.replace());
        QTRY_VERIFY(!list.loading());
        QCOMPARE(sorted(list.ids()), shown);
        QCOMPARE(catalogue.generation, 1);
        if (!list.next) return;

        catalogue.failFrom = kPages;
        awaitTask(list.next());
        QTRY_VERIFY(!list.loading());
        QCOMPARE(list.pageAsked(backend.last()), shownPages);
        QCOMPARE(sorted(list.ids()),
                 rowsOf(1, shownPages * list.pageSize + list.pageSize / 2));  // no row twice
    }

    void aRefreshDuringAPageLoadWins_data() {
        QTest::addColumn<std::function<PagedList()>>("make");
        QTest::newRow("products") << std::function<PagedList()>(productList);
        QTest::newRow("customers") << std::function<PagedList()>(customerList);
        QTest::newRow("sales history") << std::function<PagedList()>(salesList);
        QTest::newRow("stock movements") << std::function<PagedList()>(movementList);
    }
    // "Carregar mais" runs when a sale asks for the stock afresh: the refresh
    // is not dropped, its rows replace the list, the page asked for before
    // it is set aside when it comes, and the next page follows the refresh.
    void aRefreshDuringAPageLoadWins() {
        QFETCH(std::function<PagedList()>, make);
        FakeBackend backend;
        TransportUnderTest transport(backend);
        ApiService::setAuthToken(QStringLiteral("tok"));
        const PagedList list = make();
        Catalogue catalogue;
        backend.setFallback([&](const RecordedRequest& r) { return catalogue.answer(list, r); });

        // One page shown (the customers stop reading at a failing second one).
        catalogue.failFrom = 1;
        awaitTask(list.replace());
        QTRY_VERIFY(!list.loading());
        QCOMPARE(sorted(list.ids()), rowsOf(1, list.pageSize));

        catalogue.failFrom = kPages;
        catalogue.slowGeneration = 1;
        catalogue.slowPage = 1;
        const int asked = int(backend.requests().size());
        QCoro::Task<> page = list.next();
        QTRY_COMPARE(backend.requests().size(), asked + 1);
        QCOMPARE(list.pageAsked(backend.last()), 1);
        QVERIFY(list.loading());

        awaitTask(list.replace());
        QCOMPARE(catalogue.generation, 2);
        QCOMPARE(sorted(list.ids()).mid(0, list.pageSize), rowsOf(2, list.pageSize));
        awaitTask(std::move(page));
        QTRY_VERIFY(!list.loading());
        // Every row is the refresh's, none twice, none of the page set aside.
        const QList<qint64> ids = sorted(list.ids());
        QCOMPARE(ids, rowsOf(2, int(ids.size())));

        const int before = int(ids.size());
        if (before >= (kPages - 1) * list.pageSize) return;  // the customers read every page
        awaitTask(list.next());
        QTRY_VERIFY(!list.loading());
        QCOMPARE(list.pageAsked(backend.last()), before / list.pageSize);
        QCOMPARE(sorted(list.ids()), rowsOf(2, before + list.pageSize));
    }
};

QTEST_GUILESS_MAIN(TestNewestLoadCounts)
#include "tst_newest_load_counts.moc"
