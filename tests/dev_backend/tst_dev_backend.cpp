// The stand-in backend's own contract: what every client request may rely on.
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <memory>

#include "backend_state.h"
#include "dev_backend_server.h"
#include "services/http_client.h"
#include "services/multi_tenant_auth_service.h"
#include "test_support.h"
#include "token_codec.h"

using namespace std::chrono_literals;

namespace {

// Flattened view of one HTTP exchange: the status, the raw body and the body parsed as a JSON
// object. The accessors read the envelope fields every endpoint answers with. A missing key gives
// false, an empty string or an undefined value, so a reply without an envelope never counts as a
// success.
struct Reply {
    int status = 0;
    QByteArray body;
    QJsonObject json;

    bool success() const { return json.value(QStringLiteral("success")).toBool(); }
    QString message() const { return json.value(QStringLiteral("message")).toString(); }
    QJsonValue data() const { return json.value(QStringLiteral("data")); }
};

// A status of -1 marks a request that got no reply at all, such as a timeout or a refused
// connection. Checks against 200, 401 or 404 then fail instead of matching a default. A body that
// is not a JSON object parses to an empty object, so success() is false for it.
Reply toReply(const HttpResult& result) {
    Reply r;
    r.status = result.kind == HttpResult::Kind::Replied ? result.status : -1;
    r.body = result.body;
    r.json = QJsonDocument::fromJson(result.body).object();
    return r;
}

// A finished sale of `quantity` units of `productId` at its list price.
QByteArray saleBody(qint64 productId, double unitPrice, int quantity) {
    // The one total feeds total_amount, final_amount, the item's total_price and the single
    // payment, so every figure agrees. The server refuses totals that do not add up. For example,
    // a price of 8.99 and a quantity of 3 give 26.97 in all four places. The sale is created as
    // pending, and the tests below show that stock stays unchanged until finish_sale.php.
    const double total = unitPrice * quantity;
    return QJsonDocument(
               QJsonObject{{"user_id", 1},
                           {"customer_id", QJsonValue()},
                           {"total_amount", total},
                           {"discount_amount", 0.0},
                           {"additional_amount", 0.0},
                           {"final_amount", total},
                           {"status", "pending"},
                           {"notes", "Rascunho de venda"},
                           {"items", QJsonArray{QJsonObject{{"product_id", productId},
                                                            {"quantity", double(quantity)},
                                                            {"unit_price", unitPrice},
                                                            {"total_price", total}}}},
                           {"payments",
                            QJsonArray{QJsonObject{{"payment_method", "Dinheiro"},
                                                   {"amount", total},
                                                   {"installments", 1},
                                                   {"notes", "Pagamento pendente - Rascunho"}}}}})
        .toJson(QJsonDocument::Compact);
}

// Compact serialisation, used for every request body the tests build from an object.
QByteArray json(const QJsonObject& o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Fixed instant that each test's server clock starts from. Token expiry and date-dependent answers
// therefore never depend on the machine's real time.
const QDateTime kNow(QDate(2025, 6, 10), QTime(12, 0));

}  // namespace

// Each test gets a freshly seeded server from init() and loses it in cleanup(). Deleted users,
// finished sales and uploads made by one test are never seen by the next.
class TestDevBackend : public QObject {
    Q_OBJECT

    std::unique_ptr<devbackend::DevBackendServer> m_server;
    // The server reads its time through a lambda that returns this member. A test moves time
    // forward by changing it, without waiting and without restarting the server.
    QDateTime m_now;

    // The port is the one picked by listenLocal(0) in init(), so this is only meaningful while
    // m_server exists.
    QString root() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server->port()); }

    // A path starting with a slash is taken relative to the server root, as the uploads route is.
    // Any other path goes under /backend/api/. Content-Type is only added when there is a body,
    // and Authorization only when the token is non-empty. Passing an empty token therefore tests a
    // request with no login header at all, not one with an empty bearer value.
    Reply call(const QByteArray& method, const QString& path, const QByteArray& body = {},
               const QString& token = {}, const QByteArray& contentType = "application/json") {
        HttpHeaders headers{{"Accept", "application/json"}};
        if (!body.isEmpty()) headers.append({"Content-Type", contentType});
        if (!token.isEmpty()) headers.append({"Authorization", "Bearer " + token.toLatin1()});
        const QUrl url(path.startsWith(QLatin1Char('/')) ? root() + path
                                                         : root() + "/backend/api/" + path);
        // The request is given a 10-second timeout, and its outcome is turned into a Reply. A
        // non-reply therefore shows up as status -1.
        return toReply(awaitTask(HttpClient::send(method, url, headers, body, 10s)));
    }

    // Returns an empty string whenever no token came back. That covers a refused sign-in and also
    // a user with several companies who sent no company_id, because that answer carries a company
    // list instead of a token.
    QString signIn(const QString& email, const QString& password, const QString& companyId = {}) {
        QJsonObject body{{"email", email}, {"password", password}};
        if (!companyId.isEmpty()) body.insert("company_id", companyId);
        const Reply r = call("POST", "simple_auth.php", json(body));
        return r.data().toObject().value("token").toString();
    }

    // Scans one page of up to 1000 products for the id. An id that is not found gives an empty
    // object, so value(...).toInteger() reads 0 and value(...) compares as undefined. This relies
    // on the caller's company having fewer than 1000 products.
    QJsonObject product(const QString& token, qint64 id) {
        const Reply r = call("GET", "products.php?limit=1000&offset=0", {}, token);
        for (const QJsonValue& v : r.data().toArray())
            if (v.toObject().value("id").toInteger() == id) return v.toObject();
        return {};
    }

private slots:
    // The clock lambda is installed before anything else, so every time the server reads comes
    // from m_now. QVERIFY2 stops the test with the loader's own error text if the seed file cannot
    // be read. listenLocal(0) asks for any free port, and a returned 0 means the server is not
    // listening.
    void init() {
        m_now = kNow;
        m_server = std::make_unique<devbackend::DevBackendServer>();
        m_server->state().setClock([this] { return m_now; });
        QString error;
        QVERIFY2(m_server->loadSeedFile(QStringLiteral(QUORVEL_DEV_BACKEND_SEED), &error),
                 qPrintable(error));
        QVERIFY(m_server->listenLocal(0) != 0);
    }
    // Destroying the server closes its port and drops all state changed by the test.
    void cleanup() { m_server.reset(); }

    // Every endpoint but sign-in and sign-up refuses a caller without a valid token.
    void refusesCallersWithoutValidToken_data() {
        // Each row is one method and path pair. The test sends the same four bad tokens, plus one
        // expired token, to every row.
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        // Sign-in and the two sign-up steps are absent because they accept callers without a
        // token. Paths with ids or query strings use values that would be valid for a signed-in
        // user, so a 401 can only come from the token check.
        const QList<QPair<QByteArray, QString>> endpoints{
            {"POST", "auth/validate"},
            {"GET", "user_management"},
            {"POST", "user_management"},
            {"PUT", "user_management/2"},
            {"DELETE", "user_management/2"},
            {"GET", "products.php?limit=50&offset=0"},
            {"POST", "create_product.php"},
            {"POST", "edit_product.php"},
            {"GET", "categories.php"},
            {"POST", "categories.php"},
            {"PUT", "categories/1"},
            {"GET", "grids.php"},
            {"POST", "grids.php"},
            {"PUT", "grids/1"},
            {"GET", "grids/1/values"},
            {"GET", "stock_movements.php?limit=50&offset=0"},
            {"POST", "upload"},
            {"DELETE", "upload?path=products/a.jpg"},
            {"GET", "low_stock_products.php"},
            {"GET", "expiring_products.php?days=30"},
            {"POST", "create_sale.php"},
            {"POST", "finish_sale.php"},
            {"POST", "cancel_sale.php"},
            {"GET", "list_sales.php?limit=20&offset=0"},
            {"GET", "get_sale.php/1"},
            {"POST", "send_sale_receipt.php"},
            {"POST", "create_fiado_sale"}};
        // The row name is the method and path together, so a failure report names the endpoint
        // that let a bad caller through.
        for (const auto& [method, path] : endpoints)
            QTest::newRow(qPrintable(method + " " + path)) << method << path;
    }
    // A valid admin token is made first, and three forgeries are built from it. The tampered token
    // reuses the admin's claims and signature with only "sub" changed. The foreign token is well
    // formed but signed by a different server. Each forgery, and the missing token, must get 401
    // with a message mentioning the token or the session. After that the real token must expire.
    void refusesCallersWithoutValidToken() {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        const QString valid = signIn("admin@bompreco.dev", "admin123");
        QVERIFY(!valid.isEmpty());
        // The token is treated here as base64 of a JSON object. Any signature field stays
        // untouched in the decoded claims, so the only difference from the real token is the
        // changed "sub" value.
        QJsonObject claims =
            QJsonDocument::fromJson(QByteArray::fromBase64(valid.toLatin1())).object();
        claims.insert("sub", 1);  // someone else's id under the admin's signature
        const QString tampered = QString::fromLatin1(json(claims).toBase64());

        // This second server never listens. It only loads the same seed so that its codec can
        // issue a token that looks right but was signed with its own key.
        devbackend::DevBackendServer other;  // same seed, another signing key
        QString error;
        QVERIFY(other.loadSeedFile(QStringLiteral(QUORVEL_DEV_BACKEND_SEED), &error));
        const QString foreign = other.tokens().issue(2, 1, m_now);

        // An empty QString makes call() omit the Authorization header entirely. The body "{}" goes
        // with every method, so a 401 cannot be explained by a missing body.
        for (const QString& token : {QString(), QStringLiteral("garbage"), tampered, foreign}) {
            const Reply r = call(method, path, "{}", token);
            QCOMPARE(r.status, 401);
            QVERIFY(!r.success());
            QVERIFY(r.message().contains(QStringLiteral("Token")) ||
                    r.message().contains(QStringLiteral("Sessão")));
        }
        // 31 days is past the 30-day lifetime that the signIn test reads from the token. The same
        // token that passed earlier must now get 401 on every endpoint.
        m_now = m_now.addDays(31);  // past the token's expiry
        QCOMPARE(call(method, path, "{}", valid).status, 401);
    }

    // Deleting user 5 must invalidate the seller's token that was already issued, not just block
    // later sign-ins. Validation therefore has to check the user's current state as well as the
    // signature. The final check shows sign-in is refused afterwards, because signIn returns an
    // empty token.
    void deactivatedUserLosesSession() {
        const QString admin = signIn("admin@bompreco.dev", "admin123");
        const QString seller = signIn("vendedor@bompreco.dev", "vendedor123");
        QCOMPARE(call("POST", "auth/validate", "{}", seller).status, 200);
        QVERIFY(call("DELETE", "user_management/5", {}, admin).success());
        QCOMPARE(call("POST", "auth/validate", "{}", seller).status, 401);
        QVERIFY(signIn("vendedor@bompreco.dev", "vendedor123").isEmpty());
    }

    // Malformed or impossible input gets a 4xx with a Portuguese message, and
    // the stand-in keeps answering.
    void refusesBadInput_data() {
        // Each row gives the request, the expected 4xx status and a fragment that the message must
        // contain, compared without regard to case. 400 marks requests that cannot be read. 422
        // marks readable requests with invalid values, and 404 and 405 mark routing failures.
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");

        // The body stops after a key, so JSON parsing fails before any field check runs.
        QTest::newRow("malformed json") << QByteArray("POST") << "create_product.php"
                                        << QByteArray("{\"name\": ") << 400 << "JSON malformado";
        // Valid JSON whose top level is an array is refused as not being an object.
        QTest::newRow("body is a list") << QByteArray("POST") << "categories.php"
                                        << QByteArray("[1,2]") << 400 << "objeto JSON";
        QTest::newRow("price of the wrong kind")
            << QByteArray("POST") << "create_product.php"
            << QByteArray("{\"name\":\"X\",\"sale_price\":\"abc\"}") << 422 << "sale_price";
        QTest::newRow("missing name") << QByteArray("POST") << "create_product.php"
                                      << QByteArray("{\"sale_price\":1}") << 422 << "name";
        // 1e300 is a finite double, so it parses, and the stock field's own range check gives 422
        // naming the field.
        QTest::newRow("huge stock")
            << QByteArray("POST") << "create_product.php"
            << QByteArray("{\"name\":\"X\",\"sale_price\":1,\"stock_quantity\":1e300}") << 422
            << "stock_quantity";
        // 1e999 does not fit a double at all. That number counts as unreadable JSON and gets 400,
        // not a field error.
        QTest::newRow("overflowing number")
            << QByteArray("POST") << "create_product.php"
            << QByteArray("{\"name\":\"X\",\"sale_price\":1e999}") << 400 << "JSON";
        // Category 999 does not exist for the caller, so product creation is refused, naming the
        // category.
        QTest::newRow("unknown category")
            << QByteArray("POST") << "create_product.php"
            << QByteArray("{\"name\":\"X\",\"sale_price\":1,\"category_id\":999}") << 422
            << "Categoria";
        // Product 40 is outside the caller's company, and editing it answers 404 just like an id
        // that does not exist.
        QTest::newRow("another company's product")
            << QByteArray("POST") << "edit_product.php"
            << QByteArray("{\"id\":40,\"name\":\"X\",\"sale_price\":1}") << 404 << "Produto";
        // The id in the path is not a number, so the request fails at routing with 400 before any
        // lookup.
        QTest::newRow("id that is no number")
            << QByteArray("PUT") << "categories/abc" << QByteArray("{}") << 400 << "Identificador";
        // These digits overflow a 64-bit integer and are refused as an unreadable id (400). Row
        // 222's 777 parses fine and fails only at lookup (404).
        QTest::newRow("id beyond range")
            << QByteArray("GET") << "get_sale.php/99999999999999999999999" << QByteArray() << 400
            << "Identificador";
        QTest::newRow("unknown sale")
            << QByteArray("GET") << "get_sale.php/777" << QByteArray() << 404 << "Venda";
        // Quantities must be whole numbers, so 1.5 is refused even though its price and product
        // are valid.
        QTest::newRow("fractional quantity")
            << QByteArray("POST") << "create_sale.php"
            << QByteArray("{\"items\":[{\"product_id\":1,\"quantity\":1.5,\"unit_price\":8.99}]}")
            << 422 << "Quantidade";
        // A negative quantity is refused by its sign, with a message naming the quantity field.
        QTest::newRow("negative quantity")
            << QByteArray("POST") << "create_sale.php"
            << QByteArray("{\"items\":[{\"product_id\":1,\"quantity\":-2,\"unit_price\":8.99}]}")
            << 422 << "quantity";
        QTest::newRow("items not a list") << QByteArray("POST") << "create_sale.php"
                                          << QByteArray("{\"items\":{}}") << 422 << "items";
        // total_amount 1 does not match the single item's 1 × 8.99, so the sale is refused over
        // its totals.
        QTest::newRow("totals that do not add up")
            << QByteArray("POST") << "create_sale.php"
            << QByteArray(
                   "{\"total_amount\":1,\"items\":[{\"product_id\":1,\"quantity\":1,\"unit_price\":"
                   "8.99}]}")
            << 422 << "total";
        // "ouro" is not an accepted payment method, so finishing is refused before any payment is
        // checked against the amount due.
        QTest::newRow("unknown payment method")
            << QByteArray("POST") << "finish_sale.php"
            << QByteArray(
                   "{\"sale_id\":8,\"payments\":[{\"payment_method\":\"ouro\",\"amount\":5}]}")
            << 422 << "pagamento";
        QTest::newRow("unknown action")
            << QByteArray("POST") << "cancel_sale.php"
            << QByteArray("{\"id\":1,\"action\":\"explode\"}") << 422 << "action";
        // limit must be an integer, and the 400 message names the bad query parameter.
        QTest::newRow("bad paging") << QByteArray("GET") << "products.php?limit=abc&offset=0"
                                    << QByteArray() << 400 << "limit";
        QTest::newRow("bad movement type")
            << QByteArray("GET") << "stock_movements.php?limit=50&offset=0&movement_type=x"
            << QByteArray() << 400 << "movement_type";
        // Only the expected date format is accepted. A day-first date with slashes gets 400 naming
        // the parameter.
        QTest::newRow("bad date") << QByteArray("GET") << "list_sales.php?start_date=31/12/2025"
                                  << QByteArray() << 400 << "start_date";
        // The upload endpoint needs a multipart body, so a JSON body is refused as unreadable.
        QTest::newRow("upload that is not multipart")
            << QByteArray("POST") << "upload" << QByteArray("{}") << 400 << "multipart";
        // An unknown path gives 404. A known path used with the wrong method gives 405 (row 259),
        // so the two failures can be told apart.
        QTest::newRow("unknown endpoint")
            << QByteArray("GET") << "nothing.php" << QByteArray() << 404 << "Recurso";
        QTest::newRow("wrong method")
            << QByteArray("DELETE") << "products.php" << QByteArray() << 405 << "Método";
    }
    // The caller signs in to the first of two companies, so the rows about other companies' data
    // have a fixed point of view. On failure the message is printed. The closing validate call
    // shows that the server still answers and the session survives after the bad request.
    void refusesBadInput() {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, message);
        const QString token = signIn("ana@quorvel.dev", "ana12345", "1");
        const Reply r = call(method, path, body, token);
        QCOMPARE(r.status, status);
        QVERIFY(!r.success());
        QVERIFY2(r.message().contains(message, Qt::CaseInsensitive), qPrintable(r.message()));
        QVERIFY(call("POST", "auth/validate", "{}", token).success());
    }

    // "expected" packs the outcome into one string. "user:" compares the returned user_type and
    // company_id. "choose:" compares the offered company ids in the order given. "refused" only
    // needs success false and a message.
    void signIn_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("companyId");
        QTest::addColumn<QString>(
            "expected");  // "user:<type>@<company>", "choose:<ids>" or "refused"

        QTest::newRow("one company") << "caixa@bompreco.dev"
                                     << "caixa123"
                                     << ""
                                     << "user:cashier@1";
        // The e-mail address matches regardless of letter case.
        QTest::newRow("e-mail in capitals") << "CAIXA@bompreco.dev"
                                            << "caixa123"
                                            << ""
                                            << "user:cashier@1";
        QTest::newRow("two companies, no choice yet") << "ana@quorvel.dev"
                                                      << "ana12345"
                                                      << ""
                                                      << "choose:1,2";
        QTest::newRow("two companies, first chosen") << "ana@quorvel.dev"
                                                     << "ana12345"
                                                     << "1"
                                                     << "user:owner@1";
        QTest::newRow("two companies, second chosen") << "ana@quorvel.dev"
                                                      << "ana12345"
                                                      << "2"
                                                      << "user:admin@2";
        // A valid user naming a company they do not belong to is refused outright, not given a
        // different company.
        QTest::newRow("a company of someone else") << "caixa@bompreco.dev"
                                                   << "caixa123"
                                                   << "2"
                                                   << "refused";
        QTest::newRow("wrong password") << "ana@quorvel.dev"
                                        << "ana1234"
                                        << ""
                                        << "refused";
        // The password is compared exactly, so a trailing blank is not trimmed away.
        QTest::newRow("password with a blank") << "ana@quorvel.dev"
                                               << "ana12345 "
                                               << ""
                                               << "refused";
        QTest::newRow("unknown e-mail") << "ninguem@quorvel.dev"
                                        << "ana12345"
                                        << ""
                                        << "refused";
        QTest::newRow("inactive user") << "inativo@bompreco.dev"
                                       << "inativo123"
                                       << ""
                                       << "refused";
    }
    // Each row sends one sign-in request. The reply then follows one of three paths: refused,
    // company selection, or a signed-in user with a token. The last path also checks the token's
    // expiry and validates it.
    void signIn() {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, companyId);
        QFETCH(QString, expected);
        QJsonObject body{{"email", email}, {"password", password}};
        if (!companyId.isEmpty()) body.insert("company_id", companyId);
        const Reply r = call("POST", "simple_auth.php", json(body));
        // Refusals come with status 200, the only way the client shows their message.
        QCOMPARE(r.status, 200);
        const QJsonObject data = r.data().toObject();
        // A refusal still has status 200. Only success and a non-empty message tell it apart.
        if (expected == QLatin1String("refused")) {
            QVERIFY(!r.success());
            QVERIFY(!r.message().isEmpty());
            return;
        }
        QVERIFY(r.success());
        // The company ids must be JSON numbers, not strings. They are joined in the server's
        // order, so "choose:1,2" also fixes the order. No token may be issued before a company is
        // chosen.
        if (expected.startsWith(QLatin1String("choose:"))) {
            QCOMPARE(data.value("requires_company_selection"), QJsonValue(true));
            QStringList ids;
            for (const QJsonValue& c : data.value("companies").toArray()) {
                QVERIFY(c.toObject().value("id").isDouble());
                ids << QString::number(c.toObject().value("id").toInteger());
            }
            QCOMPARE(QStringLiteral("choose:") + ids.join(','), expected);
            QVERIFY(!data.contains("token"));
            return;
        }
        // company_id is read as an integer and formatted, so a row like "user:owner@1" matches
        // only a numeric id of 1.
        const QJsonObject user = data.value("user").toObject();
        QCOMPARE(QStringLiteral("user:%1@%2")
                     .arg(user.value("user_type").toString())
                     .arg(user.value("company_id").toInteger()),
                 expected);
        // The token carries its expiry where the client's local check reads it.
        const QString token = data.value("token").toString();
        // The expiry is the issue instant plus 30 days, which is m_now in seconds plus 2,592,000.
        // It must match exactly, which only works because the clock is fixed.
        QCOMPARE(MultiTenantAuthService::_readExpiry(token),
                 std::optional<qint64>(m_now.toSecsSinceEpoch() + 30 * 24 * 3600));
        // Validating the new token must resolve to the same user id that the sign-in answer
        // returned.
        const Reply validated = call("POST", "auth/validate", "{}", token);
        QCOMPARE(validated.data().toObject().value("user").toObject().value("id"),
                 user.value("id"));
    }

    // The seller company has 36 products, so offset 30 with limit 10 leaves 6. The search term is
    // URL-encoded: %C3%A9 is an accented é in UTF-8 and + is a space. It must match exactly one
    // product.
    void listsAndCreatesProducts() {
        const QString token = signIn("gerente@bompreco.dev", "gerente123");
        Reply r = call("GET", "products.php?limit=10&offset=30", {}, token);
        QVERIFY(r.success());
        QCOMPARE(r.data().toArray().size(), 6);  // 36 products of the first company
        r = call("GET", "products.php?limit=50&offset=0&search=caf%C3%A9+torrado", {}, token);
        QCOMPARE(r.data().toArray().size(), 1);

        const QJsonObject created{{"sku", QJsonValue()},
                                  {"name", "Granola Tradicional 1 kg"},
                                  {"description", "Com mel"},
                                  {"barcode", "7890000000017"},
                                  {"category_id", 4},
                                  {"purchase_price", 12.5},
                                  {"sale_price", 21.9},
                                  {"stock_quantity", 15},
                                  {"min_stock", 5},
                                  {"max_stock", QJsonValue()},
                                  {"photo_path", QJsonValue()},
                                  {"supplier_id", QJsonValue()},
                                  {"is_active", true},
                                  {"is_kit", false},
                                  {"has_grid", false},
                                  {"weight", 1.0},
                                  {"dimensions", QJsonValue()},
                                  {"notes", QJsonValue()},
                                  {"endereco_estoque", "Corredor 3"},
                                  {"expiry_date", "2026-01-31"},
                                  {"batch_number", "L77"},
                                  {"created_at", QJsonValue()},
                                  {"updated_at", QJsonValue()}};
        // sku is sent as null and is read back later as non-empty, so the server has to supply
        // one.
        r = call("POST", "create_product.php", json(created), token);
        QVERIFY(r.success());
        const qint64 id = r.data().toObject().value("id").toInteger();
        QVERIFY(id > 46);

        // The product is read back through the list, not the create reply, so these checks cover
        // what was stored. stock_quantity and category_id are compared as JSON values, so they
        // must come back as numbers, not strings.
        const QJsonObject listed = product(token, id);
        QCOMPARE(listed.value("name").toString(), QStringLiteral("Granola Tradicional 1 kg"));
        QCOMPARE(listed.value("sale_price").toDouble(), 21.9);
        QCOMPARE(listed.value("stock_quantity"), QJsonValue(15));
        QCOMPARE(listed.value("category_id"), QJsonValue(4));
        QCOMPARE(listed.value("expiry_date").toString(), QStringLiteral("2026-01-31"));
        QVERIFY(!listed.value("sku").toString().isEmpty());

        // The other company never sees it.
        const QString other = signIn("dono@pontocerto.dev", "dono1234");
        // Searching the raw body catches the name in any field of any product the other company
        // can see.
        QVERIFY(call("GET", "products.php?limit=1000&offset=0", {}, other).body.indexOf("Granola") <
                0);
        // A viewer may look but not write.
        const QString viewer = signIn("visualizador@bompreco.dev", "visualizador123");
        // Viewers can read products but get 403 when writing. The payload is the same one that
        // succeeded for the manager.
        QCOMPARE(call("POST", "create_product.php", json(created), viewer).status, 403);
    }

    // Product 17 goes through the whole lifecycle: draft, refused short payment, finish, refused
    // second finish, listing, and cancel. Stock and stock movements are checked at each step. The
    // price is read from the server, so the sale totals always match what the server expects.
    void finishedSaleLowersStockAndWritesMovement() {
        const QString token = signIn("caixa@bompreco.dev", "caixa123");
        const qint64 productId = 17;  // Feijão Carioca 1 kg
        const qint64 before = product(token, productId).value("stock_quantity").toInteger();
        const double price = product(token, productId).value("sale_price").toDouble();

        Reply r = call("POST", "create_sale.php", saleBody(productId, price, 3), token);
        QVERIFY2(r.success(), qPrintable(r.message()));
        const qint64 saleId = r.data().toObject().value("id").toInteger();
        QVERIFY(saleId > 0);
        // Creating a pending sale must not touch stock. Only finishing it lowers stock.
        QCOMPARE(product(token, productId).value("stock_quantity").toInteger(), before);  // a draft

        // A payment of 1.0 is less than the amount due. The refusal comes with status 200 and
        // success false, like sign-in refusals.
        const QJsonObject short_{
            {"sale_id", saleId},
            {"user_id", 6},
            {"payments", QJsonArray{QJsonObject{{"payment_method", "pix"}, {"amount", 1.0}}}}};
        r = call("POST", "finish_sale.php", json(short_), token);
        QCOMPARE(r.status, 200);
        QVERIFY(!r.success());  // payments below the amount due

        // The payment covers exactly price × 3. amount_paid and change describe cash handed over.
        // For example, at a price of 8.99 the amount is 26.97 and the change is 50 − 26.97 =
        // 23.03.
        const QJsonObject finish{
            {"sale_id", saleId},
            {"user_id", 6},
            {"payments", QJsonArray{QJsonObject{{"payment_method", "dinheiro"},
                                                {"amount", price * 3},
                                                {"installments", 1},
                                                {"notes", "Venda finalizada via app"},
                                                {"amount_paid", 50.0},
                                                {"change", 50.0 - price * 3}}}}};
        r = call("POST", "finish_sale.php", json(finish), token);
        QVERIFY2(r.success(), qPrintable(r.message()));
        QCOMPARE(r.data().toObject().value("sale").toObject().value("id").toInteger(), saleId);
        QCOMPARE(product(token, productId).value("stock_quantity").toInteger(), before - 3);
        // Sending the same finish request again must fail, because a sale can be finished only
        // once.
        QVERIFY(!call("POST", "finish_sale.php", json(finish), token).success());  // only once

        // The first "out" movement listed is taken to be this sale's, so the list must put the
        // newest movement first. previous_quantity and new_quantity must bracket the 3 units.
        r = call("GET", "stock_movements.php?limit=50&offset=0&movement_type=out", {}, token);
        const QJsonObject movement =
            r.data().toObject().value("movements").toArray().first().toObject();
        QCOMPARE(movement.value("product_id").toInteger(), productId);
        QCOMPARE(movement.value("quantity"), QJsonValue(3));
        QCOMPARE(movement.value("previous_quantity").toInteger(), before);
        QCOMPARE(movement.value("new_quantity").toInteger(), before - 3);
        QCOMPARE(movement.value("reference_id").toInteger(), saleId);

        // The completed-sales listing is asked to embed items and payments. The newest sale must
        // again come first, with its quantity as the number 3.
        r = call("GET",
                 "list_sales.php?limit=20&offset=0&status=completed&include_items=true&include_"
                 "payments=true",
                 {}, token);
        const QJsonObject listed = r.data().toObject().value("data").toArray().first().toObject();
        QCOMPARE(listed.value("id").toInteger(), saleId);
        QCOMPARE(listed.value("items").toArray().first().toObject().value("quantity"),
                 QJsonValue(3));
        QCOMPARE(listed.value("payments")
                     .toArray()
                     .first()
                     .toObject()
                     .value("payment_method")
                     .toString(),
                 QStringLiteral("dinheiro"));

        // Cancelling puts the stock back with a movement of its own.
        QVERIFY(call("POST", "cancel_sale.php", json({{"id", saleId}, {"action", "cancel"}}), token)
                    .success());
        // Cancelling must restore the count read before the sale. The newest "in" movement,
        // fetched with limit=1, must point back at the cancelled sale.
        QCOMPARE(product(token, productId).value("stock_quantity").toInteger(), before);
        r = call("GET", "stock_movements.php?limit=1&offset=0&movement_type=in", {}, token);
        QCOMPARE(r.data()
                     .toObject()
                     .value("movements")
                     .toArray()
                     .first()
                     .toObject()
                     .value("reference_id")
                     .toInteger(),
                 saleId);
    }

    // Product 32 has one unit in stock, and a draft for 2 units is created. Finishing it must fail
    // with the insufficient-stock message and change nothing. The stock must still be 1, and the
    // movement count, read straight from server state, must not grow. This requires the stock
    // check to finish before any write.
    void saleBeyondStockChangesNothing() {
        const QString token = signIn("caixa@bompreco.dev", "caixa123");
        const qint64 productId = 32;  // Xampu 350 ml, one in stock
        const double price = product(token, productId).value("sale_price").toDouble();
        const Reply created = call("POST", "create_sale.php", saleBody(productId, price, 2), token);
        const qint64 saleId = created.data().toObject().value("id").toInteger();
        const qint64 movements = m_server->state().movements.size();
        const QJsonObject finish{{"sale_id", saleId},
                                 {"payments", QJsonArray{QJsonObject{{"payment_method", "pix"},
                                                                     {"amount", price * 2}}}}};
        const Reply r = call("POST", "finish_sale.php", json(finish), token);
        QVERIFY(!r.success());
        QVERIFY2(r.message().contains(QStringLiteral("Estoque insuficiente")),
                 qPrintable(r.message()));
        QCOMPARE(product(token, productId).value("stock_quantity"), QJsonValue(1));
        QCOMPARE(m_server->state().movements.size(), movements);
    }

    // Step 1 returns its session_token at the top level of the reply, outside "data". Step 2 turns
    // that token into a company, an owner user and a sign-in token. An empty cnpj is accepted.
    void signsUpInTwoSteps() {
        Reply r = call("POST", "register_step1.php",
                       json({{"name", "Rita Faria"},
                             {"email", "rita@example.com"},
                             {"phone", "11955554444"},
                             {"password", "segredo1"},
                             {"address", "Rua A, 1"},
                             {"neighborhood", "Centro"},
                             {"city", "Campinas"},
                             {"state", "SP"},
                             {"zip_code", "13010000"}}));
        QVERIFY(r.success());
        const QString session = r.json.value("session_token").toString();
        QVERIFY(!session.isEmpty());
        r = call("POST", "register_step2.php",
                 json({{"session_token", session},
                       {"company_name", "Rita Doces ME"},
                       {"trade_name", "Rita Doces"},
                       {"cnpj", ""}}));
        // The reply is checked as a full sign-in: owner type, the trade name from step 2, and a
        // token that passes validation.
        QVERIFY2(r.success(), qPrintable(r.message()));
        const QJsonObject user = r.data().toObject().value("user").toObject();
        QCOMPARE(user.value("user_type").toString(), QStringLiteral("owner"));
        QCOMPARE(user.value("company_trade_name").toString(), QStringLiteral("Rita Doces"));
        QVERIFY(call("POST", "auth/validate", "{}", r.data().toObject().value("token").toString())
                    .success());
        // The session token is spent, and the new owner signs in normally.
        QVERIFY(!call("POST", "register_step2.php",
                      json({{"session_token", session}, {"company_name", "Outra"}}))
                     .success());
        // The new owner has a single company, so a plain sign-in returns a token with no company
        // selection.
        QVERIFY(!signIn("rita@example.com", "segredo1").isEmpty());
    }

    // A picture is uploaded into the products folder under a filename full of "../" segments. The
    // stored path must stay inside that folder and keep the extension. The file must be served
    // back byte for byte without a login, rejected when its content is not a picture, and gone
    // after deletion.
    void storesAndServesPictures() {
        const QString token = signIn("gerente@bompreco.dev", "gerente123");
        const QByteArray png = QByteArray("\x89PNG\r\n\x1A\n", 8) + QByteArray(64, 'x');
        // Each call builds a fresh two-part form: the "subfolder" field and the file. This lets
        // the same lambda send both the good and the bad upload.
        auto upload = [&](const QByteArray& bytes) {
            auto* parts = new QHttpMultiPart(QHttpMultiPart::FormDataType);
            QHttpPart folder;
            folder.setHeader(QNetworkRequest::ContentDispositionHeader,
                             "form-data; name=\"subfolder\"");
            folder.setBody("products");
            QHttpPart file;
            file.setHeader(QNetworkRequest::ContentDispositionHeader,
                           "form-data; name=\"file\"; filename=\"../../etc/foto.png\"");
            file.setHeader(QNetworkRequest::ContentTypeHeader, "application/octet-stream");
            file.setBody(bytes);
            parts->append(folder);
            parts->append(file);
            return toReply(awaitTask(HttpClient::sendMultipart(
                QUrl(root() + "/backend/api/upload"),
                {{"Authorization", "Bearer " + token.toLatin1()}}, parts, 10s)));
        };
        Reply r = upload(png);
        QVERIFY2(r.success(), qPrintable(r.message()));
        const QString path = r.data().toObject().value("path").toString();
        QVERIFY(path.startsWith(QLatin1String("products/")) &&
                path.endsWith(QLatin1String(".png")));
        QVERIFY(!path.contains(QLatin1String("..")));

        // Served where the client forms picture URLs, without a login header.
        r = call("GET", "/backend/uploads/" + path);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.body, png);

        // The filename still ends in .png, but the content is plain text, so the 415 must come
        // from checking the bytes, not the name.
        QCOMPARE(upload("not a picture").status, 415);
        QVERIFY(call("DELETE", "upload?path=" + path, {}, token).success());
        QCOMPARE(call("GET", "/backend/uploads/" + path).status, 404);
    }
};

// Runs the test object under a non-GUI application, which supplies the event loop that the HTTP
// calls and the server need.
QTEST_GUILESS_MAIN(TestDevBackend)
#include "tst_dev_backend.moc"
