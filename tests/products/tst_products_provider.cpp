// The inventory's observable models and the point of sale's product search,
// against the fake backend: what they ask, what they keep, what they report.
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include "models/category.h"
#include "providers/categories_provider.h"
#include "providers/grids_provider.h"
#include "providers/product_list_model.h"
#include "providers/products_provider.h"
#include "providers/sales_provider.h"
#include "services/product_service.h"
#include "test_support.h"

using namespace std::chrono_literals;

namespace {

// The %3 slot sits inside the object after min_stock, so any extra text must start with its own
// comma.
QByteArray productJson(qint64 id, const QString& name, const QString& extra = {}) {
    return QStringLiteral(
               R"({"id":%1,"name":"%2","sale_price":10,"stock_quantity":5,"min_stock":1%3})")
        .arg(id)
        .arg(name, extra)
        .toUtf8();
}

// count products get consecutive ids from firstId and the names "Produto N", wrapped in a success
// envelope; a count of 0 gives an empty data array.
QByteArray page(int count, int firstId = 1) {
    QByteArray items;
    for (int i = 0; i < count; ++i) {
        if (i) items += ',';
        items += productJson(firstId + i, QStringLiteral("Produto %1").arg(firstId + i));
    }
    return R"({"success":true,"data":[)" + items + "]}";
}

// A delay lets a request sent earlier answer after one sent later.
FakeReply okPage(int count, int firstId = 1, int delayMs = 0) {
    FakeReply reply = FakeReply::json(200, page(count, firstId));
    reply.delayMs = delayMs;
    return reply;
}

// The raw query keeps the parameters in the order they were sent, so whole-string comparisons
// check that order too.
QString query(const RecordedRequest& request) {
    return QString::fromLatin1(request.rawQuery);
}

QStringList names(const QList<Product>& products) {
    QStringList out;
    for (const Product& p : products) out.append(p.name);
    return out;
}

}  // namespace

class TestProductsProvider : public QObject {
    Q_OBJECT

private slots:
    void pagedLoadsFollowTheCycle() {
        FakeBackend backend;
        TransportUnderTest transport(backend);
        // Replies are handed out in order, one per request to products.php.
        backend.on("GET", QStringLiteral("products.php"), {okPage(50, 1), okPage(0, 51)});
        ProductsProvider model;
        QSignalSpy changed(&model, &ChangeNotifier::changed);

        // A refresh load asks for the first 50.
        awaitTask(model.loadProducts(true));
        QCOMPARE(query(backend.last()), QStringLiteral("limit=50&offset=0"));
        QCOMPARE(model.products().size(), 50);
        QVERIFY(model.hasMore());  // a page of exactly 50 may have a successor
        QCOMPARE(model.currentOffset(), 50);

        changed.clear();
        // The second page comes back empty: nothing is added, so the offset stays at 50 and
        // hasMore turns false.
        awaitTask(model.loadProducts());
        QCOMPARE(query(backend.last()), QStringLiteral("limit=50&offset=50"));
        QCOMPARE(model.products().size(), 50);
        QVERIFY(!model.hasMore());
        QCOMPARE(model.currentOffset(), 50);
        QCOMPARE(changed.count(), 3);  // loading on, the page, loading off

        // The cycle has ended: no request, no notification.
        const int requests = int(backend.requests().size());
        changed.clear();
        awaitTask(model.loadProducts());
        QCOMPARE(backend.requests().size(), requests);
        QCOMPARE(changed.count(), 0);
    }

    // The refresh after a sale runs even while a full load does: it
    // overtakes it, its first page is shown with its stock, and the full
    // load's later reply is set aside.
    void aRefreshOvertakesARunningFullLoad() {
        FakeBackend backend;
        TransportUnderTest transport(backend);
        // Three queued replies: 3 products at once, 120 products after 150 ms, then 50 products
        // with ids from 500.
        backend.on("GET", QStringLiteral("products.php"),
                   {okPage(3), okPage(120, 1, 150), okPage(50, 500)});
        ProductsProvider model;
        // A full load asks for up to 1000 in one request; 3 came back, far under that, so there is
        // nothing more.
        awaitTask(model.loadAllProducts());
        QCOMPARE(query(backend.last()), QStringLiteral("limit=1000&offset=0"));
        QCOMPARE(model.products().size(), 3);
        QVERIFY(!model.hasMore());

        // The full load takes the delayed 120-product reply.
        QCoro::Task<> full = model.loadAllProducts();
        QVERIFY(model.isLoading());
        // The refresh takes the third reply, which answers at once.
        QCoro::Task<> refresh = model.loadProducts(true);
        QCOMPARE(model.products().size(), 3);  // kept until the reply
        awaitTask(std::move(refresh));
        QCOMPARE(query(backend.last()), QStringLiteral("limit=50&offset=0"));
        QCOMPARE(model.products().size(), 50);
        // The first id being 500 shows the list is the refresh's page.
        QCOMPARE(model.products().at(0).id, std::optional<qint64>(500));
        QVERIFY(!model.isLoading());
        awaitTask(std::move(full));
        // When the full load's 120 finally arrive, they are not applied: the list, offset and
        // hasMore stay the refresh's, and hasMore holds because that page was a full 50.
        QCOMPARE(model.products().size(), 50);
        QCOMPARE(model.currentOffset(), 50);
        QVERIFY(model.hasMore());
        QCOMPARE(backend.count("GET", QStringLiteral("products.php")), 3);
    }

    // The stock page opens with its first page and a full load side by side:
    // the first page answers first but was asked for before the full load,
    // which replaces the list; only the full load is applied, and a next
    // page is not asked for while it runs.
    void aPageOfAReplacedListIsDropped() {
        FakeBackend backend;
        TransportUnderTest transport(backend);
        // The page answers at once; the full load's 120 come after 100 ms.
        backend.on("GET", QStringLiteral("products.php"), {okPage(50, 1), okPage(120, 1, 100)});
        ProductsProvider model;
        QCoro::Task<> first = model.loadProducts(true);
        QCoro::Task<> full = model.loadAllProducts();
        awaitTask(std::move(first));
        // The page was asked for before the full load began, so it is discarded even though it
        // answered first.
        QVERIFY(model.products().isEmpty());
        QVERIFY(model.isLoading());
        // The backend count at the end stays 2, which shows this call sent nothing.
        awaitTask(model.loadProducts());  // refused: a load runs
        awaitTask(std::move(full));
        QCOMPARE(model.products().size(), 120);
        for (int i = 0; i < model.products().size(); ++i)
            QCOMPARE(model.products().at(i).id, std::optional<qint64>(i + 1));
        // All 120 came in one reply, under the limit of 1000, so the cycle is over.
        QCOMPARE(model.currentOffset(), 120);
        QVERIFY(!model.hasMore());
        QVERIFY(!model.isLoading());
        QCOMPARE(backend.count("GET", QStringLiteral("products.php")), 2);
    }

    void serverSearchSetsTheNextPage_data() {
        QTest::addColumn<int>("found");
        QTest::addColumn<bool>("hasMore");
        QTest::newRow("99") << 99 << false;
        // Server search asks for 100 at a time, so exactly 100 found means a next page may exist.
        QTest::newRow("100") << 100 << true;
    }
    void serverSearchSetsTheNextPage() {
        QFETCH(int, found);
        QFETCH(bool, hasMore);
        FakeBackend backend;
        TransportUnderTest transport(backend);
        backend.on("GET", QStringLiteral("products.php"), okPage(found));
        ProductsProvider model;
        // The leading and inner spaces must reach the server as typed.
        awaitTask(model.searchProductsFromApi(QStringLiteral(" ab c")));
        const RecordedRequest request = backend.last();
        // request.query() gives the decoded pairs, so the spaces are checked after URL decoding.
        QCOMPARE(request.query(), (QList<QPair<QString, QString>>{
                                      {"limit", "100"}, {"offset", "0"}, {"search", " ab c"}}));
        QCOMPARE(model.products().size(), found);
        QCOMPARE(model.hasMore(), hasMore);
        QCOMPARE(model.currentOffset(), found);
    }

    void anEmptyServerSearchIsARefreshLoad() {
        FakeBackend backend;
        TransportUnderTest transport(backend);
        // An empty search is sent as a refresh load of limit 50; 7 found is under 50, so hasMore
        // is false.
        backend.on("GET", QStringLiteral("products.php"), okPage(7));
        ProductsProvider model;
        awaitTask(model.searchProductsFromApi(QString()));
        QCOMPARE(query(backend.last()), QStringLiteral("limit=50&offset=0"));
        QVERIFY(!model.hasMore());
    }

    // operation picks a case in the switch below: 0 full load, 1 page, 2 server search, 3 create,
    // 4 update.
    void failuresBecomeTheModelsError_data() {
        QTest::addColumn<int>("operation");
        QTest::addColumn<QString>("prefix");
        // The backend's words, never a class name ("ApiException: ").
        const QString retried =
            QStringLiteral(": Erro de conexão após 3 tentativas: Banco fora do ar");
        QTest::newRow("load all") << 0 << "Erro ao carregar produtos" + retried;
        QTest::newRow("page") << 1 << "Erro ao carregar produtos" + retried;
        QTest::newRow("server search") << 2 << "Erro ao buscar produtos" + retried;
        QTest::newRow("create") << 3 << "Erro ao criar produto: Banco fora do ar";
        QTest::newRow("update") << 4 << "Erro ao atualizar produto: Banco fora do ar";
    }
    void failuresBecomeTheModelsError() {
        QFETCH(int, operation);
        QFETCH(QString, prefix);
        FakeBackend backend;
        TransportUnderTest transport(backend);
        backend.on("GET", QStringLiteral("products.php"), okPage(2));
        ProductsProvider model;
        awaitTask(model.loadAllProducts());
        // The first two products load successfully, and only after that is every endpoint set to
        // fail.
        backend.replace("GET", QStringLiteral("products.php"),
                        FakeReply::json(500, R"({"success":false,"message":"Banco fora do ar"})"));
        backend.on("POST", QStringLiteral("create_product.php"),
                   FakeReply::json(500, R"({"success":false,"message":"Banco fora do ar"})"));
        backend.on("POST", QStringLiteral("edit_product.php"),
                   FakeReply::json(500, R"({"success":false,"message":"Banco fora do ar"})"));
        Product p = model.products().first();
        bool answer = false;
        switch (operation) {
            case 0:
                awaitTask(model.loadAllProducts());
                break;
            case 1:
                awaitTask(model.loadProducts(true));
                break;
            case 2:
                awaitTask(model.searchProductsFromApi(QStringLiteral("x")));
                break;
            case 3:
                // Clearing the id turns the loaded product into a new one to create.
                p.id.reset();
                answer = awaitTask(model.createProduct(p));
                break;
            case 4:
                answer = awaitTask(model.updateProduct(p));
                break;
        }
        QVERIFY(model.error().has_value());
        QVERIFY2(model.error()->startsWith(prefix), qPrintable(*model.error()));
        QVERIFY(model.error()->contains(QStringLiteral("Banco fora do ar")));
        // answer is only set by create and update; the load cases leave it false.
        QVERIFY(!answer);
        QVERIFY(!model.isLoading());
        // No failure empties the list, a failed refresh included.
        QCOMPARE(model.products().size(), 2);
        QCOMPARE(model.currentOffset(), 2);
    }

    void aNonSuccessReplyEmptiesWithoutError() {
        FakeBackend backend;
        TransportUnderTest transport(backend);
        // The second full load gets a reply whose success is false.
        backend.on("GET", QStringLiteral("products.php"),
                   {okPage(4), FakeReply::json(200, R"({"success":false,"message":"x"})")});
        ProductsProvider model;
        awaitTask(model.loadAllProducts());
        awaitTask(model.loadAllProducts());
        // A reply with success false clears the list and sets no error.
        QVERIFY(model.products().isEmpty());
        QVERIFY(!model.error());
    }

    void localSearch_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        // "ABC" is in the name "abc-1" and in Leite's barcode "789ABC"; abc-1's SKU "Z1" plays no
        // part.
        QTest::newRow("name or barcode, case ignored") << "ABC" << QStringList{"abc-1", "Leite"};
        QTest::newRow("sku only when present") << "sku7" << QStringList{"Café"};
        QTest::newRow("description") << "integral" << QStringList{"Arroz"};
        // "abc-1" has no leading space, so the padded query finds nothing.
        QTest::newRow("not trimmed") << " abc" << QStringList{};
        QTest::newRow("nothing") << "zzz" << QStringList{};
    }
    void localSearch() {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        FakeBackend backend;
        TransportUnderTest transport(backend);
        backend.on(
            "GET", QStringLiteral("products.php"),
            FakeReply::json(
                200, R"({"success":true,"data":[)" + productJson(1, "abc-1", R"(,"sku":"Z1")") +
                         "," + productJson(2, "Leite", R"(,"barcode":"789ABC")") + "," +
                         productJson(3, "Café", R"(,"sku":"SKU7")") + "," +
                         productJson(4, "Arroz", R"(,"description":"Tipo Integral")") + "]}"));
        ProductsProvider model;
        awaitTask(model.loadAllProducts());
        QCOMPARE(names(model.searchProducts(query)), expected);
        // An empty query returns every loaded product.
        QCOMPARE(model.searchProducts(QString()).size(), 4);
    }

    void createdProductsComeFirstAndUpdatesReplaceInPlace() {
        FakeBackend backend;
        TransportUnderTest transport(backend);
        backend.on("GET", QStringLiteral("products.php"), okPage(3));
        backend.on("POST", QStringLiteral("create_product.php"),
                   FakeReply::json(200, R"({"success":true,"data":{"id":77}})"));
        // The first edit is accepted; the second gets success false with its own message.
        backend.on("POST", QStringLiteral("edit_product.php"),
                   {FakeReply::json(200, R"({"success":true})"),
                    FakeReply::json(200, R"({"success":false,"message":"não"})")});
        ProductsProvider model;
        // A server search for "Produto" loads the three products, which leaves the offset at 3.
        awaitTask(model.searchProductsFromApi(QStringLiteral("Produto")));
        QSignalSpy changed(&model, &ChangeNotifier::changed);

        Product fresh{
            .name = QStringLiteral("Novo"), .salePrice = Money::fromCents(450), .stockQuantity = 2};
        QVERIFY(awaitTask(model.createProduct(fresh)));
        QCOMPARE(model.products().first().id, std::optional<qint64>(77));
        // 450 cents read as a number is 4.5.
        QCOMPARE(model.products().first().salePrice.number(), 4.5);
        // A created product goes to the front but does not move the server offset.
        QCOMPARE(model.currentOffset(), 3);
        QCOMPARE(changed.count(), 1);

        // After the create, row 2 is the second loaded product, the one with id 2.
        Product edited = model.products()[2];
        edited.name = QStringLiteral("Editado");
        QVERIFY(awaitTask(model.updateProduct(edited)));
        QCOMPARE(model.products()[2].name, QStringLiteral("Editado"));

        // Not loaded: the backend's verdict, nothing changes here.
        changed.clear();
        Product elsewhere = edited;
        elsewhere.id = 999;
        // Id 999 was never loaded, and the backend's second edit reply refuses it.
        QVERIFY(!awaitTask(model.updateProduct(elsewhere)));
        QVERIFY(!model.error());
        QCOMPARE(changed.count(), 0);
    }

    // A long list grows a page at a time while the stock page holds a copy:
    // each page is added without copying the products before it, and pages,
    // a new product and an edit land in place, in order, with nothing lost or
    // doubled, leaving the page's copy as it was.
    void longListsChangeInPlace() {
        FakeBackend backend;
        TransportUnderTest transport(backend);
        QList<FakeReply> pages;
        // 43 pages of 50 make 2150 products, with ids 1 to 2150 in order.
        constexpr int kPages = 43;
        for (int i = 0; i < kPages; ++i) pages.append(okPage(50, 1 + 50 * i));
        backend.on("GET", QStringLiteral("products.php"), pages);
        backend.on("POST", QStringLiteral("create_product.php"),
                   FakeReply::json(200, R"({"success":true,"data":{"id":9001}})"));
        backend.on("POST", QStringLiteral("edit_product.php"),
                   FakeReply::json(200, R"({"success":true})"));
        ProductsProvider model;
        awaitTask(model.loadProducts(true));
        for (int i = 1; i < kPages; ++i) {
            const ProductPages before = model.products();
            awaitTask(model.loadProducts());
            // extends compares the list after the load with the value held just before it.
            QVERIFY(model.products().extends(before));
        }
        QCOMPARE(model.products().size(), 50 * kPages);
        for (int i = 0; i < model.products().size(); ++i)
            QCOMPARE(model.products().at(i).id, std::optional<qint64>(i + 1));
        QCOMPARE(model.currentOffset(), 50 * kPages);

        const ProductPages shown = model.products();  // as the stock page holds it
        QSignalSpy changed(&model, &ChangeNotifier::changed);
        QVERIFY(awaitTask(model.createProduct(
            Product{.name = QStringLiteral("Novo"), .salePrice = Money::fromCents(200)})));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(model.products().size(), 50 * kPages + 1);
        QCOMPARE(model.products().first().id, std::optional<qint64>(9001));
        // The front insert leaves the last product, id 2150, at the end.
        QCOMPARE(model.products().last().id, std::optional<qint64>(50 * kPages));

        // With 9001 in front, row i holds id i, so row 1500 is the product with id 1500.
        Product edited = model.products().at(1500);
        edited.name = QStringLiteral("Editado");
        QVERIFY(awaitTask(model.updateProduct(edited)));
        QCOMPARE(changed.count(), 2);
        QCOMPARE(model.products().at(1500).name, QStringLiteral("Editado"));
        QCOMPARE(model.products().at(1500).id, std::optional<qint64>(1500));
        QCOMPARE(model.products().size(), 50 * kPages + 1);
        // The list the page held is untouched.
        QCOMPARE(shown.size(), 50 * kPages);
        // In the copy there is no front insert, so id 1500 sits at row 1499 and still has its
        // loaded name.
        QCOMPARE(shown.at(1499).name, QStringLiteral("Produto 1500"));
    }

    // The rows a screen shows are the provider's: every change of the list
    // reaches its model, and the end of a session empties it.
    void theModelFollowsTheList() {
        FakeBackend backend;
        TransportUnderTest transport(backend);
        backend.on("GET", QStringLiteral("products.php"), {okPage(50, 1), okPage(10, 51)});
        backend.on("POST", QStringLiteral("create_product.php"),
                   FakeReply::json(200, R"({"success":true,"data":{"id":77}})"));
        backend.on("POST", QStringLiteral("edit_product.php"),
                   FakeReply::json(200, R"({"success":true})"));
        ProductsProvider provider;
        ProductListModel* model = provider.model();
        QAbstractItemModelTester tester(model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        // In list order the model's rows line up with the provider's, so rows can be compared by
        // position.
        model->setFilter(ProductFilter{.sort = ProductSort::None});  // in list order

        awaitTask(provider.loadProducts(true));
        QCOMPARE(model->rowCount(), 50);
        awaitTask(provider.loadProducts());
        QCOMPARE(model->rowCount(), 60);
        // Two pages of 50 and 10 end with id 60 at row 59.
        QCOMPARE(model->productAt(59).id, std::optional<qint64>(60));

        QVERIFY(awaitTask(provider.createProduct(
            Product{.name = QStringLiteral("Novo"), .salePrice = Money::fromCents(200)})));
        QCOMPARE(model->rowCount(), 61);
        QCOMPARE(model->productAt(0).id, std::optional<qint64>(77));

        // Under the ProductSort::None filter, provider row 5 and model row 5 are the same product.
        Product edited = provider.products().at(5);
        edited.name = QStringLiteral("Editado");
        QVERIFY(awaitTask(provider.updateProduct(edited)));
        QCOMPARE(model->productAt(5).name, QStringLiteral("Editado"));

        provider.clear();
        QCOMPARE(model->rowCount(), 0);
        // clear empties both the rows shown and the count of products loaded.
        QCOMPARE(model->loadedCount(), 0);
    }

    void stockFlagsStayExclusive() {
        ProductsProvider model;
        QSignalSpy changed(&model, &ChangeNotifier::changed);
        model.toggleLowStockFilter();
        // Turning on out-of-stock turns low-stock off.
        model.toggleOutOfStockFilter();
        QVERIFY(model.showOutOfStockOnly());
        QVERIFY(!model.showLowStockOnly());
        model.toggleOutOfStockFilter();  // off: the other stays off
        QVERIFY(!model.showLowStockOnly());
        model.filterByCategory(3);
        QCOMPARE(model.selectedCategoryId(), std::optional<qint64>(3));
        model.toggleLowStockFilter();
        model.clearFilters();
        QVERIFY(!model.selectedCategoryId() && !model.showLowStockOnly() &&
                !model.showOutOfStockOnly());
        // Six calls changed the state (three toggles before the category, the category, one more
        // toggle and the clear), and each sent one notification.
        QCOMPARE(changed.count(), 6);
    }

    void productServiceAnswersEmptyWhenUnreachable() {
        FakeBackend backend;
        TransportUnderTest transport(backend);
        // 503 on every attempt, so the search runs out of retries.
        backend.on("GET", QStringLiteral("products.php"),
                   FakeReply::json(503, R"({"success":false,"message":"Fora do ar"})"));
        QVERIFY(
            awaitTask(ProductService::instance().searchProducts(QStringLiteral("a"))).isEmpty());
        QCOMPARE(backend.count("GET", QStringLiteral("products.php")), 3);
        // Three attempts with pauses of 1 s and then 2 s between them.
        QCOMPARE(transport.pauses(), (QList<std::chrono::milliseconds>{1000ms, 2000ms}));

        backend.replace("GET", QStringLiteral("products.php"), okPage(2));
        QCOMPARE(awaitTask(ProductService::instance().searchProducts(QString())).size(), 2);
        // An empty search falls back to the first page of 50.
        QCOMPARE(query(backend.last()), QStringLiteral("limit=50&offset=0"));
    }

    void categoriesAndGrids() {
        FakeBackend backend;
        TransportUnderTest transport(backend);
        FakeReply slow =
            FakeReply::json(200, R"({"success":true,"data":[{"id":1,"name":"Bebidas"}]})");
        slow.delayMs = 100;
        // The first GET answers slowly; the second reports success false.
        backend.on("GET", QStringLiteral("categories.php"),
                   {slow, FakeReply::json(200, R"({"success":false})")});
        // The created category's id comes back as a text rather than a number.
        backend.on("POST", QStringLiteral("categories.php"),
                   FakeReply::json(200, R"({"success":true,"data":{"id":"x"}})"));
        CategoriesProvider categories;
        QCoro::Task<> first = categories.loadCategories();
        // While the first load is pending, a second one returns without a request, as the count of
        // 1 confirms.
        awaitTask(categories.loadCategories());  // returns at once
        awaitTask(std::move(first));
        QCOMPARE(backend.count("GET", QStringLiteral("categories.php")), 1);
        QCOMPARE(categories.categories().size(), 1);

        QVERIFY(awaitTask(categories.createCategory(Category{.name = QStringLiteral("Doces")})));
        // The new category is appended, and the text id "x" is read as 0.
        QCOMPARE(categories.categories().last().id, std::optional<qint64>(0));
        QVERIFY(!categories.isLoading());

        // Without an id the update fails and reports the message checked below.
        QVERIFY(!awaitTask(categories.updateCategory(Category{.name = QStringLiteral("Sem id")})));
        QCOMPARE(*categories.error(),
                 QStringLiteral("Erro ao atualizar categoria: "
                                "ID da categoria é obrigatório para atualização"));

        awaitTask(categories.loadCategories());  // not a success: empty, no error
        QVERIFY(categories.categories().isEmpty());
        QVERIFY(!categories.error());

        // Every request to grids.php has its connection dropped, so the load gives up after 3
        // attempts.
        backend.replace("GET", QStringLiteral("grids.php"), FakeReply::closeConnection());
        GridsProvider grids;
        awaitTask(grids.loadGrids());
        QCOMPARE(
            *grids.error(),
            QStringLiteral("Erro ao carregar grades: Erro de conexão após 3 tentativas: a conexão "
                           "com o servidor foi interrompida"));
    }

    void cartMergesLinesOfOneProduct() {
        SalesProvider cart;
        const SaleItem line{.productId = 5,
                            .productName = QStringLiteral("Café"),
                            .unitPrice = 7.5,
                            .quantity = 1,
                            .sku = QStringLiteral("C1")};
        // The same productId three times makes one line of quantity 3: 3 × 7.5 = 22.5.
        for (int i = 0; i < 3; ++i) cart.addItem(line);
        QCOMPARE(cart.saleItems().size(), 1);
        QCOMPARE(cart.saleItems().first().quantity, 3.0);
        QCOMPARE(cart.total(), 22.5);

        // In credit mode a change above the available credit waits for the callback.
        cart.setFiadoMode({{QStringLiteral("id"), 1}}, {{QStringLiteral("available"), 25.0}});
        // With no callback set yet, going over the credit leaves the cart as it was.
        cart.addItem(line);
        QCOMPARE(cart.saleItems().first().quantity, 3.0);
        std::function<void()> proceed;
        // The callback gets the amount the cart would reach and the credit available, plus a
        // function that applies the change; the fourth argument is ignored here.
        cart.creditLimitCallback = [&](Money finalAmount, Money available, std::function<void()> go,
                                       std::function<void()>) {
            QCOMPARE(finalAmount.toDouble(), 30.0);
            QCOMPARE(available.toDouble(), 25.0);
            proceed = go;
        };
        // The cart stays at 22.5 until the callback's go function runs.
        cart.addItem(line);
        QCOMPARE(cart.total(), 22.5);
        proceed();
        // Calling the stored function applies the fourth unit: 4 × 7.5 = 30.
        QCOMPARE(cart.total(), 30.0);
    }
};

QTEST_GUILESS_MAIN(TestProductsProvider)
#include "tst_products_provider.moc"
