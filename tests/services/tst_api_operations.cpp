/*
 * Drives ApiService and UserManagementExtension operations against a FakeBackend and checks both
 * what each returns and the exact request it sends. Each *_data slot fills the table laid out by
 * columns() with one row per case. A row holds a Call coroutine that turns the operation's result
 * into text, plus the expected method, path, canned replies, raw query, body and result. The
 * matching slot only calls run(), which installs the replies, awaits the call, turns a thrown
 * exception into "!"-prefixed text and compares the first recorded request. Cases that need
 * several requests or a multipart upload of a file written into m_dir are separate slots that
 * build their own backend.
 */
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include "models/category.h"
#include "models/grid_value.h"
#include "models/product.h"
#include "models/product_grid.h"
#include "services/api_service.h"
#include "services/app_config.h"
#include "test_support.h"

using namespace std::chrono_literals;

// One operation call, its result written as text.
using Call = std::function<QCoro::Task<QString>()>;
// Registers Call with the Qt meta-type system, which QTest::addColumn<Call> and QFETCH need in
// order to store the std::function in a row and read it back.
Q_DECLARE_METATYPE(Call)

namespace {

// Renders products as "id:name" pairs joined by commas, so a whole list compares as one string. A
// product without an id shows -1, and an empty list gives the empty string that the "data null"
// and "no success" rows expect. For example, ids 1 and 2 named Arroz and Feijão give
// "1:Arroz,2:Feijão".
QString names(const QList<Product>& products) {
    QStringList parts;
    for (const Product& p : products)
        parts.append(QStringLiteral("%1:%2").arg(p.id.value_or(-1)).arg(p.name));
    return parts.join(QLatin1Char(','));
}

// Turns the JSON back into UTF-8 text. The expected results are written in compact form with keys
// in the order the JSON holds them, so any change in key order or number format in the service
// output shows up as a mismatch.
QString text(const OrderedJson& json) {
    return QString::fromUtf8(json.toJson());
}

// Builds a fixed product in which only the id varies. std::nullopt drives the create rows and the
// "without id sends nothing" row, while a set id (7) lets updateProduct reach edit_product.php.
Product product(std::optional<qint64> id) {
    Product p;
    p.id = id;
    p.name = QStringLiteral("Arroz");
    p.salePrice = Money::fromCents(2500);
    p.stockQuantity = 3;
    return p;
}

// Same pattern for categories: nullopt for the create rows and the refused update, id 3 for the
// PUT to categories/3.
Category category(std::optional<qint64> id) {
    Category c;
    c.id = id;
    c.name = QStringLiteral("Bebidas");
    c.isActive = true;
    return c;
}

// Same pattern for grids; only the nullopt form is used here, for createGrid and for the refused
// updateGrid.
ProductGrid grid(std::optional<qint64> id) {
    ProductGrid g;
    g.id = id;
    g.name = QStringLiteral("Tamanho");
    g.isActive = true;
    return g;
}

// Shorthand for a 200 reply with a JSON body; rows that need another status call FakeReply::json
// or FakeReply::raw directly.
FakeReply ok(const char* body) {
    return FakeReply::json(200, body);
}

// This sale body must reach create_sale.php byte for byte. The row expects
// {"customer_id":1,"total":10.0}, so createSale may neither reorder the keys nor write the double
// as 10.
OrderedJson saleBody() {
    OrderedJson body = OrderedJson::object();
    body.insert("customer_id", 1);
    body.insert("total", 10.0);
    return body;
}

// Built outside the coroutines: GCC 12 cannot keep a string literal argument
// in a coroutine frame ("array used as initializer").
OrderedJson pixPayment() {
    OrderedJson payment = OrderedJson::object();
    payment.insert("method", "pix");
    payment.insert("amount", 10.0);
    return payment;
}

// Wraps the single pix payment in a list for finishSale. The expected body places it as the
// "payments" array after sale_id and user_id.
QList<OrderedJson> pixPayments() {
    return {pixPayment()};
}

// User object passed unchanged to createUser; the row checks that the body keeps name before
// user_type.
OrderedJson sellerBody() {
    OrderedJson user = OrderedJson::object();
    user.insert("name", "Ana");
    user.insert("user_type", "seller");
    return user;
}

}  // namespace

// The data slots share the column layout from columns(), and inventory, sales and accounts each
// just call run(). The token, upload and unreachable-backend checks need their own setup, so they
// do not use the table.
class TestApiOperations : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Declares the shared row layout. Every *_data slot that feeds run() must call this first, and
    // each newRow must stream its values in the column order fixed here.
    void columns() {
        QTest::addColumn<Call>("call");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");  // relative to the API root; empty: nothing may be sent
        QTest::addColumn<QList<FakeReply>>("replies");
        QTest::addColumn<QByteArray>("query");  // exact raw query
        QTest::addColumn<QByteArray>("body");   // exact bytes; "*" when not checked
        QTest::addColumn<QString>("result");    // the result as text, or "!" + failure text form
    }

    // Runs one table row; the QFETCH names must match the columns declared in columns().
    void run() {
        QFETCH(Call, call);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QList<FakeReply>, replies);
        QFETCH(QByteArray, query);
        QFETCH(QByteArray, body);
        QFETCH(QString, result);

        // A fresh backend and transport for each row keep recorded requests and routes from
        // leaking from one row into the next.
        FakeBackend backend;
        TransportUnderTest transport(backend);
        // Only rows with a path install replies. An empty path means the call must fail before it
        // sends anything, so no route is registered and the size check below catches any request
        // that did go out.
        if (!path.isEmpty()) backend.on(method, path, replies);
        // Set on every row so that a row's outcome never depends on a token left behind by an
        // earlier slot.
        ApiService::setAuthToken(QStringLiteral("tok"));

        QString actual;
        // awaitTask blocks until the coroutine finishes. The "!" prefix keeps failure text from
        // ever matching a successful result. An ApiException is written through its own toString,
        // as in "ApiException: Erro ao listar vendas"; any other std::exception falls back to
        // what().
        try {
            actual = awaitTask(call());
        } catch (const ApiException& e) {
            actual = QStringLiteral("!") + e.toString();
        } catch (const std::exception& e) {
            actual = QStringLiteral("!") + QString::fromUtf8(e.what());
        }
        QCOMPARE(actual, result);

        // With no path, the call must have finished without a single request; the row ends here
        // because there is nothing to compare.
        if (path.isEmpty()) {
            QCOMPARE(backend.requests().size(), 0);
            return;
        }
        // Only the first request is compared. Calls that retry, such as the stock movements
        // failure whose message reports 3 attempts, may send more than one, and checking only the
        // first keeps those rows exact.
        QVERIFY(backend.requests().size() >= 1);
        const RecordedRequest sent = backend.requests().first();
        QCOMPARE(sent.method, method);
        // Table paths are relative, so each is checked under the "/backend/api/" prefix.
        QCOMPARE(sent.path, QStringLiteral("/backend/api/") + path);
        QCOMPARE(sent.rawQuery, query);
        // A body of "*" skips the byte comparison for rows whose body is built from model objects.
        // An empty QByteArray still requires an empty body, which is what the GET and DELETE rows
        // expect.
        if (body != "*") QCOMPARE(sent.body, body);
    }

private slots:
    // Fails early if the temporary directory could not be created, because
    // uploadSendsFieldsInOrder writes its file there.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void inventory_data() {
        columns();
        // This reply body is used by two rows. The second product's id arrives as the string "2"
        // and must still come out as 2, as the expected "2:" part shows.
        const QByteArray list =
            "{\"success\":true,\"data\":[{\"id\":1,\"name\":\"Arroz\"},{\"id\":\"2\",\"name\":"
            "\"Feij\xc3\xa3o\"}]}";
        // Limit 50 and offset 100 go out as limit first, then offset. The default empty search
        // must add no search key at all.
        QTest::newRow("products: limit and offset, no empty search")
            << Call([]() -> QCoro::Task<QString> {
                   co_return names(co_await ApiService::getProducts(50, 100));
               })
            << QByteArray("GET") << "products.php" << QList<FakeReply>{FakeReply::json(200, list)}
            << QByteArray("limit=50&offset=100") << QByteArray()
            << QString::fromUtf8("1:Arroz,2:Feijão");
        // Search text is form-encoded after limit and offset: spaces become "+" and non-ASCII
        // characters become percent-encoded UTF-8. Compare the user search rows, where spaces
        // become %20.
        QTest::newRow("products: search with space and accent")
            << Call([]() -> QCoro::Task<QString> {
                   co_return names(
                       co_await ApiService::getProducts(50, 0, QStringLiteral("sabão em pó")));
               })
            << QByteArray("GET") << "products.php"
            << QList<FakeReply>{ok("{\"success\":true,\"data\":[]}")}
            << QByteArray("limit=50&offset=0&search=sab%C3%A3o+em+p%C3%B3") << QByteArray() << "";
        // A null data field yields an empty list rather than a failure.
        QTest::newRow("products: data null is an empty list")
            << Call([]() -> QCoro::Task<QString> {
                   co_return names(co_await ApiService::getProducts(50));
               })
            << QByteArray("GET") << "products.php"
            << QList<FakeReply>{ok("{\"success\":true,\"data\":null}")}
            << QByteArray("limit=50&offset=0") << QByteArray() << "";
        // success must be the JSON boolean true. The string "true" counts as no success, so the
        // call returns an empty list even though data holds an item.
        QTest::newRow("products: success as text is no success")
            << Call([]() -> QCoro::Task<QString> {
                   co_return names(co_await ApiService::getProducts(50));
               })
            << QByteArray("GET") << "products.php"
            << QList<FakeReply>{ok("{\"success\":\"true\",\"data\":[{\"id\":1}]}")}
            << QByteArray("limit=50&offset=0") << QByteArray() << "";
        // data holding an object instead of an array throws. The row pins the exact message text,
        // including both type names.
        QTest::newRow("products: data that is no list fails with the type failure")
            << Call([]() -> QCoro::Task<QString> {
                   co_return names(co_await ApiService::getProducts(50));
               })
            << QByteArray("GET") << "products.php"
            << QList<FakeReply>{ok("{\"success\":true,\"data\":{\"id\":1}}")}
            << QByteArray("limit=50&offset=0") << QByteArray()
            << "!TypeError: \"data\" holds Map<String, dynamic>, expected List<dynamic>";
        // The created id may arrive as a string; "15" is parsed and returned as 15.
        QTest::newRow("create product: id as text")
            << Call([]() -> QCoro::Task<QString> {
                   co_return QString::number(
                       co_await ApiService::createProduct(product(std::nullopt)));
               })
            << QByteArray("POST") << "create_product.php"
            << QList<FakeReply>{ok("{\"success\":true,\"data\":{\"id\":\"15\"}}")} << QByteArray()
            << QByteArray("*") << "15";
        // An id that parses to 0 is treated as an invalid reply and throws. The next row gets the
        // same message for an id that does not parse at all ("abc").
        QTest::newRow("create product: id 0 is refused")
            << Call([]() -> QCoro::Task<QString> {
                   co_return QString::number(
                       co_await ApiService::createProduct(product(std::nullopt)));
               })
            << QByteArray("POST") << "create_product.php"
            << QList<FakeReply>{ok("{\"success\":true,\"data\":{\"id\":\"0\"}}")} << QByteArray()
            << QByteArray("*") << "!ApiException: Erro ao criar produto: resposta inválida da API";
        QTest::newRow("create product: unreadable id is refused")
            << Call([]() -> QCoro::Task<QString> {
                   co_return QString::number(
                       co_await ApiService::createProduct(product(std::nullopt)));
               })
            << QByteArray("POST") << "create_product.php"
            << QList<FakeReply>{ok("{\"success\":true,\"data\":{\"id\":\"abc\"}}")} << QByteArray()
            << QByteArray("*") << "!ApiException: Erro ao criar produto: resposta inválida da API";
        // The path is empty, so updateProduct must throw before sending and run() asserts zero
        // requests; the POST method in this row is never compared.
        QTest::newRow("update product without id sends nothing")
            << Call([]() -> QCoro::Task<QString> {
                   co_return QVariant(co_await ApiService::updateProduct(product(std::nullopt)))
                       .toString();
               })
            << QByteArray("POST") << "" << QList<FakeReply>{} << QByteArray() << QByteArray()
            << "!ApiException: ID do produto é obrigatório para atualização";
        // With id 7 the update goes to edit_product.php, and the boolean result prints as "true"
        // through QVariant.
        QTest::newRow("update product") << Call([]() -> QCoro::Task<QString> {
            co_return QVariant(co_await ApiService::updateProduct(product(7))).toString();
        }) << QByteArray("POST") << "edit_product.php"
                                        << QList<FakeReply>{ok("{\"success\":true}")}
                                        << QByteArray() << QByteArray("*") << "true";
        // getCategories without arguments sends no query string at all, which the empty raw query
        // checks. is_active arrives as the number 1.
        QTest::newRow("categories: empty query map")
            << Call([]() -> QCoro::Task<QString> {
                   const auto list = co_await ApiService::getCategories();
                   co_return list.isEmpty() ? QString() : list.first().name;
               })
            << QByteArray("GET") << "categories.php"
            << QList<FakeReply>{ok(
                   "{\"success\":true,\"data\":[{\"id\":1,\"name\":\"Bebidas\",\"is_active\":1}]}")}
            << QByteArray() << QByteArray() << "Bebidas";
        // Unlike createProduct, createCategory returns 0 when data has no id instead of throwing.
        QTest::newRow("create category: data without id gives 0")
            << Call([]() -> QCoro::Task<QString> {
                   co_return QString::number(
                       co_await ApiService::createCategory(category(std::nullopt)));
               })
            << QByteArray("POST") << "categories.php"
            << QList<FakeReply>{ok("{\"success\":true,\"data\":{}}")} << QByteArray()
            << QByteArray("*") << "0";
        // An id inside data does not rescue a reply whose success is false; the call still throws
        // the category error.
        QTest::newRow("create category: no success")
            << Call([]() -> QCoro::Task<QString> {
                   co_return QString::number(
                       co_await ApiService::createCategory(category(std::nullopt)));
               })
            << QByteArray("POST") << "categories.php"
            << QList<FakeReply>{ok("{\"success\":false,\"data\":{\"id\":3}}")} << QByteArray()
            << QByteArray("*") << "!ApiException: Erro ao criar categoria";
        // The PUT method is listed but the path is empty, so this row checks only the thrown
        // message and that nothing was sent.
        QTest::newRow("update category without id sends nothing")
            << Call([]() -> QCoro::Task<QString> {
                   co_return QVariant(co_await ApiService::updateCategory(category(std::nullopt)))
                       .toString();
               })
            << QByteArray("PUT") << "" << QList<FakeReply>{} << QByteArray() << QByteArray()
            << "!ApiException: ID da categoria é obrigatório para atualização";
        // Categories are updated by PUT to a path that ends in the category id, categories/3.
        QTest::newRow("update category by PUT with its id") << Call([]() -> QCoro::Task<QString> {
            co_return QVariant(co_await ApiService::updateCategory(category(3))).toString();
        }) << QByteArray("PUT") << "categories/3" << QList<FakeReply>{ok("{\"success\":true}")}
                                                            << QByteArray() << QByteArray("*")
                                                            << "true";
        // The values "P" and "M" go in with the grid. The body is not compared here ("*"); only
        // the POST to grids.php and the returned id 8 are.
        QTest::newRow("create grid appends its values")
            << Call([]() -> QCoro::Task<QString> {
                   const QStringList values{QStringLiteral("P"), QStringLiteral("M")};
                   co_return QString::number(
                       co_await ApiService::createGrid(grid(std::nullopt), values));
               })
            << QByteArray("POST") << "grids.php"
            << QList<FakeReply>{ok("{\"success\":true,\"data\":{\"id\":8}}")} << QByteArray()
            << QByteArray("*") << "8";
        QTest::newRow("update grid without id sends nothing")
            << Call([]() -> QCoro::Task<QString> {
                   co_return QVariant(co_await ApiService::updateGrid(grid(std::nullopt)))
                       .toString();
               })
            << QByteArray("PUT") << "" << QList<FakeReply>{} << QByteArray() << QByteArray()
            << "!ApiException: ID da grade é obrigatório para atualização";
        // Grid values are fetched from grids/4/values, with the grid id in the path. The lambda
        // joins each entry's value field with commas.
        QTest::newRow("grid values")
            << Call([]() -> QCoro::Task<QString> {
                   const auto values = co_await ApiService::getGridValues(4);
                   QStringList out;
                   for (const auto& v : values) out.append(v.value);
                   co_return out.join(QLatin1Char(','));
               })
            << QByteArray("GET") << "grids/4/values"
            << QList<FakeReply>{ok("{\"success\":true,\"data\":[{\"id\":1,\"grid_id\":4,\"value\":"
                                   "\"P\",\"is_active\":1}]}")}
            << QByteArray() << QByteArray() << "P";
        // Offset 0 and no filters give only limit=50&offset=0; the limit is 50 in both stock rows.
        QTest::newRow("stock movements: only limit and offset")
            << Call([]() -> QCoro::Task<QString> {
                   co_return text(co_await ApiService::getStockMovements(0));
               })
            << QByteArray("GET") << "stock_movements.php"
            << QList<FakeReply>{ok("{\"success\":true,\"data\":[]}")}
            << QByteArray("limit=50&offset=0") << QByteArray() << "{\"success\":true,\"data\":[]}";
        // Filters come after limit and offset, in the order movement_type, start_date, end_date.
        // Dates are sent as yyyy-MM-dd with no time. The local 2025-03-01 23:59 must give
        // 2025-03-01, and the UTC 2025-03-31 01:00 must give 2025-03-31.
        QTest::newRow("stock movements: type and both dates in order")
            << Call([]() -> QCoro::Task<QString> {
                   co_return text(co_await ApiService::getStockMovements(
                       50, QStringLiteral("in"), DateTime::local(2025, 3, 1, 23, 59),
                       DateTime::utc(2025, 3, 31, 1)));
               })
            << QByteArray("GET") << "stock_movements.php"
            << QList<FakeReply>{ok("{\"success\":true,\"data\":[]}")}
            << QByteArray(
                   "limit=50&offset=50&movement_type=in&start_date=2025-03-01&end_date=2025-03-31")
            << QByteArray() << "{\"success\":true,\"data\":[]}";
        // A 404 with an empty body goes through the retrying path. The final message nests three
        // layers: the operation's own prefix, the retry failure reporting 3 attempts, and the
        // not-found error.
        QTest::newRow("stock movements: failure is wrapped")
            << Call([]() -> QCoro::Task<QString> {
                   co_return text(co_await ApiService::getStockMovements(0));
               })
            << QByteArray("GET") << "stock_movements.php"
            << QList<FakeReply>{FakeReply::raw(404, {}, "")} << QByteArray("limit=50&offset=0")
            << QByteArray()
            << "!ApiException: Erro ao carregar movimentações: ApiException: Erro de conexão após "
               "3 tentativas: "
               "ApiException: Recurso não encontrado";
        // The image path goes out as a single query value: the slash is encoded as %2F and the
        // space as "+".
        QTest::newRow("delete image") << Call([]() -> QCoro::Task<QString> {
            co_return QVariant(co_await ApiService::deleteImage(QStringLiteral("products/a b.jpg")))
                .toString();
        }) << QByteArray("DELETE") << "upload"
                                      << QList<FakeReply>{ok("{\"success\":true}")}
                                      << QByteArray("path=products%2Fa+b.jpg") << QByteArray()
                                      << "true";
        // A 500 reply makes deleteImage return false instead of throwing.
        QTest::newRow("delete image: error status gives false")
            << Call([]() -> QCoro::Task<QString> {
                   co_return QVariant(co_await ApiService::deleteImage(QStringLiteral("x.jpg")))
                       .toString();
               })
            << QByteArray("DELETE") << "upload"
            << QList<FakeReply>{FakeReply::json(500, "{\"message\":\"m\"}")}
            << QByteArray("path=x.jpg") << QByteArray() << "false";
        // Low stock reuses the product list body, so the same string-id handling applies.
        QTest::newRow("low stock list") << Call([]() -> QCoro::Task<QString> {
            co_return names(co_await ApiService::getLowStockProducts());
        }) << QByteArray("GET") << "low_stock_products.php"
                                        << QList<FakeReply>{FakeReply::json(200, list)}
                                        << QByteArray() << QByteArray()
                                        << QString::fromUtf8("1:Arroz,2:Feijão");
        // success false gives an empty list, not an exception.
        QTest::newRow("low stock: no success gives empty")
            << Call([]() -> QCoro::Task<QString> {
                   co_return names(co_await ApiService::getLowStockProducts());
               })
            << QByteArray("GET") << "low_stock_products.php"
            << QList<FakeReply>{ok("{\"success\":false}")} << QByteArray() << QByteArray() << "";
        // The reply has no summary, yet the result still carries one with all five counters at 0,
        // in the key order total, expired, critical, warning, normal. include_expired is sent as
        // the word false.
        QTest::newRow("expiring products without summary")
            << Call([]() -> QCoro::Task<QString> {
                   const auto result = co_await ApiService::getExpiringProducts(30, false);
                   co_return names(result.products) + QLatin1Char('|') + text(result.summary);
               })
            << QByteArray("GET") << "expiring_products.php"
            << QList<FakeReply>{ok(
                   "{\"success\":true,\"data\":{\"products\":[{\"id\":5,\"name\":\"Leite\"}]}}")}
            << QByteArray("days=30&include_expired=false") << QByteArray()
            << "5:Leite|{\"total\":0,\"expired\":0,\"critical\":0,\"warning\":0,\"normal\":0}";
    }
    void inventory() { run(); }

    // Each sale row sends the include_items and include_payments flags, since getSales adds both
    // to every query shown here.
    void sales_data() {
        columns();
        // getSales(40, "completed") gives limit 20 and offset 40, and the status filter comes
        // before the two include flags.
        QTest::newRow("sales: filters in order")
            << Call([]() -> QCoro::Task<QString> {
                   co_return text(co_await ApiService::getSales(40, QStringLiteral("completed")));
               })
            << QByteArray("GET") << "list_sales.php"
            << QList<FakeReply>{ok("{\"success\":true,\"data\":[]}")}
            << QByteArray(
                   "limit=20&offset=40&status=completed&include_items=true&include_payments=true")
            << QByteArray() << "{\"success\":true,\"data\":[]}";
        // When data is an object holding its own data, pagination and summary, these are lifted to
        // the top level next to success. filters_applied is added as null when the reply has none.
        QTest::newRow("sales: paged shape is flattened")
            << Call([]() -> QCoro::Task<QString> {
                   co_return text(co_await ApiService::getSales(0));
               })
            << QByteArray("GET") << "list_sales.php"
            << QList<FakeReply>{ok(
                   "{\"success\":true,\"data\":{\"data\":[{\"id\":1}],\"pagination\":{\"total\":1},"
                   "\"summary\":{\"n\":1}}}")}
            << QByteArray("limit=20&offset=0&include_items=true&include_payments=true")
            << QByteArray()
            << "{\"success\":true,\"data\":[{\"id\":1}],\"pagination\":{\"total\":1},\"summary\":{"
               "\"n\":1},"
               "\"filters_applied\":null}";
        // success false throws the list error even though data holds an empty array.
        QTest::newRow("sales: no success")
            << Call([]() -> QCoro::Task<QString> {
                   co_return text(co_await ApiService::getSales(0));
               })
            << QByteArray("GET") << "list_sales.php"
            << QList<FakeReply>{ok("{\"success\":false,\"data\":[]}")}
            << QByteArray("limit=20&offset=0&include_items=true&include_payments=true")
            << QByteArray() << "!ApiException: Erro ao listar vendas";
        // A single sale is fetched with its id as a path segment after get_sale.php, and only the
        // data object is returned.
        QTest::newRow("one sale") << Call([]() -> QCoro::Task<QString> {
            const auto sale = co_await ApiService::getSale(5);
            co_return sale ? text(*sale) : QStringLiteral("none");
        }) << QByteArray("GET") << "get_sale.php/5"
                                  << QList<FakeReply>{ok("{\"success\":true,\"data\":{\"id\":5}}")}
                                  << QByteArray() << QByteArray() << "{\"id\":5}";
        // success false gives an empty optional, printed as "none", instead of an exception.
        QTest::newRow("one sale: no success gives none") << Call([]() -> QCoro::Task<QString> {
            const auto sale = co_await ApiService::getSale(5);
            co_return sale ? text(*sale) : QStringLiteral("none");
        }) << QByteArray("GET") << "get_sale.php/5" << QList<FakeReply>{ok("{\"success\":false}")}
                                                         << QByteArray() << QByteArray() << "none";
        // createSale sends the body it was given unchanged and returns the id found in data.
        QTest::newRow("create sale: body unchanged")
            << Call([]() -> QCoro::Task<QString> {
                   co_return QString::number(co_await ApiService::createSale(saleBody()));
               })
            << QByteArray("POST") << "create_sale.php"
            << QList<FakeReply>{ok("{\"success\":true,\"data\":{\"id\":31}}")} << QByteArray()
            << QByteArray("{\"customer_id\":1,\"total\":10.0}") << "31";
        // An id of 0 is refused, as it is for products.
        QTest::newRow("create sale: id 0 is refused")
            << Call([]() -> QCoro::Task<QString> {
                   co_return QString::number(co_await ApiService::createSale(saleBody()));
               })
            << QByteArray("POST") << "create_sale.php"
            << QList<FakeReply>{ok("{\"success\":true,\"data\":{\"id\":0}}")} << QByteArray()
            << QByteArray("*") << "!ApiException: Erro ao criar venda: resposta inválida da API";
        // An empty payment list leaves the payments key out entirely, so the body holds only
        // sale_id and user_id.
        QTest::newRow("finish sale without payments")
            << Call([]() -> QCoro::Task<QString> {
                   co_return text(co_await ApiService::finishSale(1, 2, {}));
               })
            << QByteArray("POST") << "finish_sale.php" << QList<FakeReply>{ok("{\"success\":true}")}
            << QByteArray() << QByteArray("{\"sale_id\":1,\"user_id\":2}") << "{\"success\":true}";
        QTest::newRow("finish sale with payments")
            << Call([]() -> QCoro::Task<QString> {
                   co_return text(co_await ApiService::finishSale(1, 2, pixPayments()));
               })
            << QByteArray("POST") << "finish_sale.php" << QList<FakeReply>{ok("{\"success\":true}")}
            << QByteArray()
            << QByteArray(
                   "{\"sale_id\":1,\"user_id\":2,\"payments\":[{\"method\":\"pix\",\"amount\":10.0}"
                   "]}")
            << "{\"success\":true}";
        // Without a message in the reply, the generic error text is thrown. The next row shows a
        // server message replacing it.
        QTest::newRow("finish sale: no success, no message")
            << Call([]() -> QCoro::Task<QString> {
                   co_return text(co_await ApiService::finishSale(1, 2, {}));
               })
            << QByteArray("POST") << "finish_sale.php"
            << QList<FakeReply>{ok("{\"success\":false}")} << QByteArray() << QByteArray("*")
            << "!ApiException: Erro ao finalizar venda";
        QTest::newRow("finish sale: no success, with message")
            << Call([]() -> QCoro::Task<QString> {
                   co_return text(co_await ApiService::finishSale(1, 2, {}));
               })
            << QByteArray("POST") << "finish_sale.php"
            << QList<FakeReply>{ok("{\"success\":false,\"message\":\"Venda já finalizada\"}")}
            << QByteArray() << QByteArray("*")
            << QString::fromUtf8("!ApiException: Venda já finalizada");
        // cancelSale posts the id with action "cancel". deleteSale below posts to the same script
        // with action "delete", and a refusal there gives its own message.
        QTest::newRow("cancel sale") << Call([]() -> QCoro::Task<QString> {
            co_return QVariant(co_await ApiService::cancelSale(9)).toString();
        }) << QByteArray("POST") << "cancel_sale.php"
                                     << QList<FakeReply>{ok("{\"success\":true}")} << QByteArray()
                                     << QByteArray("{\"id\":9,\"action\":\"cancel\"}") << "true";
        QTest::newRow("cancel sale refused") << Call([]() -> QCoro::Task<QString> {
            co_return QVariant(co_await ApiService::cancelSale(9)).toString();
        }) << QByteArray("POST") << "cancel_sale.php"
                                             << QList<FakeReply>{ok("{\"success\":false}")}
                                             << QByteArray() << QByteArray("*")
                                             << "!ApiException: Erro ao cancelar venda";
        QTest::newRow("delete sale") << Call([]() -> QCoro::Task<QString> {
            co_return QVariant(co_await ApiService::deleteSale(9)).toString();
        }) << QByteArray("POST") << "cancel_sale.php"
                                     << QList<FakeReply>{ok("{\"success\":false}")} << QByteArray()
                                     << QByteArray("{\"id\":9,\"action\":\"delete\"}")
                                     << "!ApiException: Erro ao excluir venda";
        // The receipt reply is returned as it is even when success is false, so no exception is
        // raised. The body orders its keys sale_id, email, user_id, not in argument order.
        QTest::newRow("receipt") << Call([]() -> QCoro::Task<QString> {
            co_return text(co_await ApiService::sendSaleReceipt(QStringLiteral("a@b.com"), 1, 2));
        }) << QByteArray("POST") << "send_sale_receipt.php"
                                 << QList<FakeReply>{ok("{\"success\":false,\"message\":\"x\"}")}
                                 << QByteArray()
                                 << QByteArray(
                                        "{\"sale_id\":1,\"email\":\"a@b.com\",\"user_id\":2}")
                                 << "{\"success\":false,\"message\":\"x\"}";
        // A missing CPF is sent as an empty string, and Money amounts go out as reals: 2500 cents
        // become 25.0 and the default Money() becomes 0.0. The returned JSON is rebuilt in the key
        // order success, data, message, timestamp, whatever order the reply used, with timestamp
        // null when absent.
        QTest::newRow("credit sale without cpf, whole amounts as reals")
            << Call([]() -> QCoro::Task<QString> {
                   co_return text(co_await ApiService::createFiadoSale(
                       3, std::nullopt, OrderedJson::array(), Money::fromCents(2500), Money(),
                       Money(), QStringLiteral("obs")));
               })
            << QByteArray("POST") << "create_fiado_sale"
            << QList<FakeReply>{ok(
                   "{\"message\":\"ok\",\"success\":true,\"data\":{\"sale_id\":4}}")}
            << QByteArray()
            << QByteArray(
                   "{\"customer_id\":3,\"customer_cpf\":\"\",\"items\":[],\"total_amount\":25.0,"
                   "\"discount_amount\":0.0,\"additional_amount\":0.0,\"notes\":\"obs\"}")
            << "{\"success\":true,\"data\":{\"sale_id\":4},\"message\":\"ok\",\"timestamp\":null}";
        // success false throws the credit sale error; the body is not compared in this row.
        QTest::newRow("credit sale refused") << Call([]() -> QCoro::Task<QString> {
            co_return text(co_await ApiService::createFiadoSale(
                3, QStringLiteral("123"), OrderedJson::array(), Money::fromCents(2500), Money(),
                Money(), QString()));
        }) << QByteArray("POST") << "create_fiado_sale"
                                             << QList<FakeReply>{ok("{\"success\":false}")}
                                             << QByteArray() << QByteArray("*")
                                             << "!ApiException: Erro ao criar venda fiada";
    }
    void sales() { run(); }

    // The token is set to "tok" in run(), so every row here also sends it, including the sign-in
    // and sign-up calls.
    void accounts_data() {
        columns();
        // Company id 12 is sent as the string "12" after email and password. The next row shows
        // that company_id is omitted when none is given.
        QTest::newRow("sign-in with a company")
            << Call([]() -> QCoro::Task<QString> {
                   co_return text(co_await ApiService::multiTenantLogin(QStringLiteral("a@b.com"),
                                                                        QStringLiteral("pw"), 12));
               })
            << QByteArray("POST") << "simple_auth.php" << QList<FakeReply>{ok("{\"success\":true}")}
            << QByteArray()
            << QByteArray("{\"email\":\"a@b.com\",\"password\":\"pw\",\"company_id\":\"12\"}")
            << "{\"success\":true}";
        // A failed sign-in (success false) is returned as JSON, not thrown.
        QTest::newRow("sign-in without a company")
            << Call([]() -> QCoro::Task<QString> {
                   co_return text(co_await ApiService::multiTenantLogin(QStringLiteral("a@b.com"),
                                                                        QStringLiteral("pw")));
               })
            << QByteArray("POST") << "simple_auth.php"
            << QList<FakeReply>{ok("{\"success\":false,\"message\":\"m\"}")} << QByteArray()
            << QByteArray("{\"email\":\"a@b.com\",\"password\":\"pw\"}")
            << "{\"success\":false,\"message\":\"m\"}";
        // register_ takes company name, email, name and password in that order, but the body
        // orders them name, email, password, company_name.
        QTest::newRow("sign-up keys in order")
            << Call([]() -> QCoro::Task<QString> {
                   co_return text(co_await ApiService::register_(
                       QStringLiteral("Loja"), QStringLiteral("a@b.com"), QStringLiteral("Ana"),
                       QStringLiteral("pw")));
               })
            << QByteArray("POST") << "register.php" << QList<FakeReply>{ok("{\"success\":true}")}
            << QByteArray()
            << QByteArray(
                   "{\"name\":\"Ana\",\"email\":\"a@b.com\",\"password\":\"pw\",\"company_name\":"
                   "\"Loja\"}")
            << "{\"success\":true}";
        // validateToken posts an empty object. The lambda prints the reply, or "none", followed by
        // " refused" when that flag is set, so the four rows cover each combination.
        QTest::newRow("token validation: valid")
            << Call([]() -> QCoro::Task<QString> {
                   const auto v = co_await ApiService::validateToken();
                   co_return (v.reply ? text(*v.reply) : QStringLiteral("none")) +
                       (v.refused ? " refused" : "");
               })
            << QByteArray("POST") << "auth/validate"
            << QList<FakeReply>{ok("{\"success\":true,\"data\":{}}")} << QByteArray()
            << QByteArray("{}") << "{\"success\":true,\"data\":{}}";
        // A 401 gives no reply and counts as a refusal.
        QTest::newRow("token validation: refused by status")
            << Call([]() -> QCoro::Task<QString> {
                   const auto v = co_await ApiService::validateToken();
                   co_return (v.reply ? text(*v.reply) : QStringLiteral("none")) +
                       (v.refused ? " refused" : "");
               })
            << QByteArray("POST") << "auth/validate"
            << QList<FakeReply>{FakeReply::json(
                   401, "{\"success\":false,\"message\":\"Token expirado\"}")}
            << QByteArray() << QByteArray("{}") << "none refused";
        // A 200 with success false keeps the reply and is still a refusal.
        QTest::newRow("token validation: success false") << Call([]() -> QCoro::Task<QString> {
            const auto v = co_await ApiService::validateToken();
            co_return (v.reply ? text(*v.reply) : QStringLiteral("none")) +
                (v.refused ? " refused" : "");
        }) << QByteArray("POST") << "auth/validate" << QList<FakeReply>{ok("{\"success\":false}")}
                                                         << QByteArray() << QByteArray("{}")
                                                         << "{\"success\":false} refused";
        // A 500 gives neither a reply nor a refusal, so a failing server is not read as an invalid
        // token.
        QTest::newRow("token validation: server error is not a refusal")
            << Call([]() -> QCoro::Task<QString> {
                   const auto v = co_await ApiService::validateToken();
                   co_return (v.reply ? text(*v.reply) : QStringLiteral("none")) +
                       (v.refused ? " refused" : "");
               })
            << QByteArray("POST") << "auth/validate"
            << QList<FakeReply>{FakeReply::raw(500, {}, "")} << QByteArray() << QByteArray("{}")
            << "none";
        // User search uses URI-component encoding: the space becomes %20 and the parentheses are
        // sent unencoded, unlike the "+" used in product search.
        QTest::newRow("user search as a URI component") << Call([]() -> QCoro::Task<QString> {
            co_return text(co_await UserManagementExtension::getUsersWithPermissions(
                QStringLiteral("joão (a)")));
        }) << QByteArray("GET") << "user_management" << QList<FakeReply>{ok("{\"success\":true}")}
                                                        << QByteArray("search=jo%C3%A3o%20(a)")
                                                        << QByteArray() << "{\"success\":true}";
        // The apostrophe, *, !, ~, -, _ and . stay literal, while +, &, =, / and ? are
        // percent-encoded so they cannot split or end the query.
        QTest::newRow("user search keeps the marks a URI component keeps")
            << Call([]() -> QCoro::Task<QString> {
                   co_return text(co_await UserManagementExtension::getUsersWithPermissions(
                       QStringLiteral("d'água *!~-_. a+b&c=d/e?")));
               })
            << QByteArray("GET") << "user_management" << QList<FakeReply>{ok("{\"success\":true}")}
            << QByteArray("search=d'%C3%A1gua%20*!~-_.%20a%2Bb%26c%3Dd%2Fe%3F") << QByteArray()
            << "{\"success\":true}";
        // An empty search leaves the query string empty.
        QTest::newRow("user list without search") << Call([]() -> QCoro::Task<QString> {
            co_return text(co_await UserManagementExtension::getUsersWithPermissions(QString()));
        }) << QByteArray("GET") << "user_management"
                                                  << QList<FakeReply>{ok("{\"success\":true}")}
                                                  << QByteArray() << QByteArray()
                                                  << "{\"success\":true}";
        QTest::newRow("create user") << Call([]() -> QCoro::Task<QString> {
            co_return text(co_await UserManagementExtension::createUser(sellerBody()));
        }) << QByteArray("POST") << "user_management"
                                     << QList<FakeReply>{ok("{\"success\":true}")} << QByteArray()
                                     << QByteArray("{\"name\":\"Ana\",\"user_type\":\"seller\"}")
                                     << "{\"success\":true}";
        // A 403 throws, with the server message wrapped under "Erro de conexão". The empty update
        // object still goes out as "{}".
        QTest::newRow("update user refused")
            << Call([]() -> QCoro::Task<QString> {
                   co_return text(
                       co_await UserManagementExtension::updateUser(5, OrderedJson::object()));
               })
            << QByteArray("PUT") << "user_management/5"
            << QList<FakeReply>{FakeReply::json(
                   403, "{\"success\":false,\"message\":\"Sem permissão\"}")}
            << QByteArray() << QByteArray("{}")
            << QString::fromUtf8("!ApiException: Erro de conexão: ApiException: Sem permissão");
        // A user is deleted by DELETE to user_management/5 with an empty body.
        QTest::newRow("delete user") << Call([]() -> QCoro::Task<QString> {
            co_return text(co_await UserManagementExtension::deleteUser(5));
        }) << QByteArray("DELETE") << "user_management/5"
                                     << QList<FakeReply>{ok("{\"success\":true}")} << QByteArray()
                                     << QByteArray() << "{\"success\":true}";
    }
    void accounts() { run(); }

    // An unreachable backend leaves the token in place for later requests.
    void validationWhileUnreachableKeepsTheToken() {
        FakeBackend backend;
        TransportUnderTest transport(backend);
        ApiService::setAuthToken(QStringLiteral("tok"));
        // closeConnection drops the request without any HTTP reply, which must leave validation
        // with neither a reply nor a refusal.
        backend.on("POST", QStringLiteral("auth/validate"), FakeReply::closeConnection());
        const auto validation = awaitTask(ApiService::validateToken());
        QVERIFY(!validation.reply);
        QVERIFY(!validation.refused);
        // A second, unrelated request then shows whether the token survived the failed validation.
        backend.on("GET", QStringLiteral("categories.php"), ok("{\"success\":true,\"data\":[]}"));
        awaitTask(ApiService::getCategories());
        // backend.last() is the categories request, so its header must still carry the token set
        // above.
        QCOMPARE(backend.last().header("Authorization"), QByteArray("Bearer tok"));
    }

    // deleteImage must return false rather than throw when nothing answers. The API root is
    // pointed at port 1 on the loopback address, and no route is registered on the fake backend.
    void deleteImageNeverRaisesWhenUnreachable() {
        FakeBackend backend;
        TransportUnderTest transport(backend);
        AppConfig::setApiRoot(QStringLiteral("http://127.0.0.1:1/backend/api"));
        QCOMPARE(awaitTask(ApiService::deleteImage(QStringLiteral("x.jpg"))), false);
    }

    // The first row sends no product id and no old path, so only subfolder and file should appear.
    // The second sends both, so the fields must appear in the order subfolder, product_id,
    // old_image_path, file. The result column also selects which canned reply the backend gives.
    void uploadSendsFieldsInOrder_data() {
        QTest::addColumn<QVariant>("productId");
        QTest::addColumn<QString>("oldPath");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("result");
        QTest::newRow("only subfolder and file")
            << QVariant() << QString() << QStringList{"subfolder", "file"} << "none";
        QTest::newRow("all fields")
            << QVariant(qint64(9)) << "products/old.jpg"
            << QStringList{"subfolder", "product_id", "old_image_path", "file"}
            << "{\"path\":\"products/new.jpg\"}";
    }
    void uploadSendsFieldsInOrder() {
        QFETCH(QVariant, productId);
        QFETCH(QString, oldPath);
        QFETCH(QStringList, fields);
        QFETCH(QString, result);
        FakeBackend backend;
        TransportUnderTest transport(backend);
        ApiService::setAuthToken(QStringLiteral("tok"));
        // "none" selects a reply whose data is null, so uploadImage returns an empty optional.
        // Otherwise data holds the new path and is returned as JSON.
        backend.on(
            "POST", QStringLiteral("upload"),
            ok(result == "none" ? "{\"success\":true,\"data\":null}"
                                : "{\"success\":true,\"data\":{\"path\":\"products/new.jpg\"}}"));
        // The file is written into the temporary directory, and its exact bytes are later searched
        // for in the request body.
        const QString file = m_dir.filePath(QStringLiteral("foto.jpg"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("\xff\xd8 picture bytes");
        f.close();
        std::optional<qint64> id;
        // The first row's invalid QVariant leaves id empty, so no product_id field may be sent.
        if (productId.isValid()) id = productId.toLongLong();
        const auto data = awaitTask(ApiService::uploadImage(file, oldPath, id));
        QCOMPARE(data ? text(*data) : QStringLiteral("none"), result);

        const RecordedRequest sent = backend.last();
        QCOMPARE(sent.header("Authorization"), QByteArray("Bearer tok"));
        // The upload must not carry an Accept header, and its Content-Type must be multipart form
        // data.
        QVERIFY(!sent.hasHeader("Accept"));
        QVERIFY(sent.header("Content-Type").startsWith("multipart/form-data"));
        // Checks field order. Each name="..." is searched for from the previous match. The first
        // may sit at any position, and each later one must be found strictly after it, so a
        // missing or reordered field fails with that field's name.
        qsizetype at = 0;
        for (const QString& field : fields) {
            const qsizetype next = sent.body.indexOf("name=\"" + field.toUtf8() + "\"", at);
            QVERIFY2(next > at || (at == 0 && next >= 0), qPrintable(field));
            at = next;
        }
        // The file part carries only the base file name, not the temporary path, and a generic
        // binary content type.
        QVERIFY(sent.body.contains("filename=\"foto.jpg\""));
        QVERIFY(sent.body.contains("Content-Type: application/octet-stream"));
        QVERIFY(sent.body.contains("\xff\xd8 picture bytes"));
        // Without an id, product_id must not appear anywhere in the body.
        if (!id) QVERIFY(!sent.body.contains("product_id"));
    }
};

// Runs the tests with a non-GUI application object. The moc include that follows is needed because
// the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestApiOperations)
#include "tst_api_operations.moc"
