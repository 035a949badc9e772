/*
 * Tests how ApiService reads replies and sends requests. handleResponse feeds made-up HttpResults
 * straight to _handleResponse. productListReadAsItComes checks that _productsFromReply agrees with
 * decoding the whole reply and then calling _productList, for products and failures alike.
 * attempts drives _get, _post, _put and _delete against a local FakeBackend, and counts the
 * requests and recorded pauses for each method and reply sequence. The other slots check headers,
 * query and body encoding, URL forming, the API-root rule, and that a refused root sends nothing.
 * Each networked test builds its own FakeBackend and TransportUnderTest.
 */
#include <qcoro/qcorotask.h>
#include <QTcpServer>
#include <QTest>

#include "fake_backend.h"
#include "services/api_service.h"
#include "services/app_config.h"
#include "test_support.h"

using namespace std::chrono_literals;

namespace {

// An empty contentType adds no header at all. The rows with empty bodies use this to send a reply
// that has no Content-Type.
HttpResult reply(int status, const QByteArray& body,
                 const QByteArray& contentType = "application/json") {
    HttpResult r;
    r.status = status;
    r.body = body;
    if (!contentType.isEmpty()) r.headers.append({"Content-Type", contentType});
    return r;
}

// Runs `task` to its end and gives either the reply's JSON text or "!" + the failure message.
QString outcome(QCoro::Task<OrderedJson>&& task) {
    try {
        return QString::fromUtf8(awaitTask(std::move(task)).toJson());
    } catch (const ApiException& e) {
        return QStringLiteral("!") + e.message();
    }
}

// A product list read one way: the products as request text, or "!" + the
// failure's text form.
template <typename Read>
QString productsOutcome(Read read, QList<Product>* products) {
    try {
        *products = read();
        // Success is reported as the products serialised again, so the two readers match only if
        // every decoded field matches.
        return QString::fromUtf8(ProductApiExtension::toApiJson(*products));
    } catch (const TextFormException& e) {
        return QStringLiteral("!") + e.toString();
    }
}

quint16 closedPort() {
    // Listening on port 0 lets the system pick a free port. Closing the server right away leaves a
    // port that nothing is listening on.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

}  // namespace

class TestApiTransport : public QObject {
    Q_OBJECT
private slots:
    void handleResponse_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>(
            "expected");  // JSON text, "!" + exact message, or "~" + message prefix

        // Everything before the first brace is dropped, and the envelope comes back as it was
        // written.
        QTest::newRow("php warning before the envelope")
            << 200 << QByteArray("text/html")
            << QByteArray(
                   "<br />\n<b>Warning</b>: Undefined index x\n{\"success\":true,\"data\":[]}")
            << "{\"success\":true,\"data\":[]}";
        // The leading fragment is stripped even under a JSON content type, and the object's key
        // order is kept.
        QTest::newRow("warning before an object that starts with data")
            << 200 << QByteArray("application/json")
            << QByteArray("<br />{\"data\":{\"id\":1},\"x\":2}") << "{\"data\":{\"id\":1},\"x\":2}";
        // A page with no brace at all yields the extraction message.
        QTest::newRow("html page without a brace")
            << 500 << QByteArray("text/html")
            << QByteArray("<!DOCTYPE html><html><body>Erro</body></html>")
            << "!Não foi possível extrair JSON do HTML/warnings PHP";
        // A brace inside the page is found, but the text starting there is not valid JSON, so the
        // result is a formatting error rather than the extraction message.
        QTest::newRow("html page with a style brace")
            << 500 << QByteArray("text/html")
            << QByteArray("<html><style>body { color: red }</style></html>")
            << "~Erro de formatação: ";
        // Unlike the DOCTYPE page above, an html tag, here preceded by spaces, yields the message
        // saying HTML came instead of JSON.
        QTest::newRow("html tag with attributes")
            << 502 << QByteArray("text/html")
            << QByteArray("  <html lang=\"pt\"><body>x</body></html>")
            << "!Servidor retornou HTML ao invés de JSON";
        // An empty body gives the empty-reply message on 204, while the empty 500, 400 and 404
        // rows each get their own per-status message.
        QTest::newRow("204 with empty body")
            << 204 << QByteArray() << QByteArray() << "!Resposta vazia do servidor";
        QTest::newRow("500 empty") << 500 << QByteArray() << QByteArray()
                                   << "!Erro interno do servidor. Verifique os logs do backend.";
        QTest::newRow("400 empty") << 400 << QByteArray() << QByteArray() << "!Requisição inválida";
        QTest::newRow("404 empty")
            << 404 << QByteArray() << QByteArray() << "!Recurso não encontrado";
        // A top-level list is refused with a formatting error even on 200.
        QTest::newRow("list body") << 200 << QByteArray("application/json") << QByteArray("[1,2]")
                                   << "~Erro de formatação: ";
        QTest::newRow("invalid json")
            << 200 << QByteArray("application/json") << QByteArray("{\"a\":")
            << "~Erro de formatação: FormatException";
        // On a 2xx status, success false is not raised. The envelope is returned for the caller to
        // inspect.
        QTest::newRow("2xx with success false is returned")
            << 200 << QByteArray("application/json")
            << QByteArray("{\"success\":false,\"message\":\"X\"}")
            << "{\"success\":false,\"message\":\"X\"}";
        // On an error status, the failure is the server's message alone, with no prefix.
        QTest::newRow("error status carries the message")
            << 422 << QByteArray("application/json")
            << QByteArray("{\"success\":false,\"message\":\"X\"}") << "!X";
        QTest::newRow("error status without message")
            << 500 << QByteArray("application/json") << QByteArray("{\"success\":false}")
            << "!Erro desconhecido";
        // A message that is not text is neither stringified nor replaced by the default; it gives
        // a formatting error.
        QTest::newRow("error status with a message that is not text")
            << 500 << QByteArray("application/json") << QByteArray("{\"message\":5}")
            << "~Erro de formatação: ";
        // The charset decides the decoding. Byte E9 is read as é under ISO-8859-1, JSON without a
        // charset is read as UTF-8, and other types without one fall back to Latin-1.
        QTest::newRow("latin-1 charset")
            << 200 << QByteArray("application/json; charset=ISO-8859-1")
            << QByteArray("{\"n\":\"caf\xe9\"}") << QString::fromUtf8("{\"n\":\"café\"}");
        QTest::newRow("json without charset is utf-8")
            << 200 << QByteArray("application/json") << QByteArray("{\"n\":\"caf\xc3\xa9\"}")
            << QString::fromUtf8("{\"n\":\"café\"}");
        QTest::newRow("other types without charset are latin-1")
            << 200 << QByteArray("text/plain") << QByteArray("{\"n\":\"caf\xe9\"}")
            << QString::fromUtf8("{\"n\":\"café\"}");
        // The result is compared as text, so the 5.0 must stay 5.0 rather than becoming 5, and z
        // must stay ahead of a.
        QTest::newRow("reals and key order survive")
            << 200 << QByteArray("application/json") << QByteArray("{\"z\":5.0,\"a\":5}")
            << "{\"z\":5.0,\"a\":5}";
    }
    void handleResponse() {
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        QString actual;
        try {
            actual = QString::fromUtf8(
                ApiService::_handleResponse(reply(status, body, contentType)).toJson());
        } catch (const ApiException& e) {
            actual = QStringLiteral("!") + e.message();
        }
        // For a "~" row, the '~' is swapped for '!' and only the start is compared. For example,
        // "~Erro de formatação: " matches any formatting failure.
        if (expected.startsWith(QLatin1Char('~')))
            QVERIFY2(actual.startsWith(QLatin1Char('!') + expected.mid(1)), qPrintable(actual));
        else
            QCOMPARE(actual, expected);
    }

    // A product list reply read as it comes gives what the decoded reply
    // gives, products and failures alike.
    void productListReadAsItComes_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("count");  // products, or -1 for a failure

        const QByteArray json = "application/json";
        const QByteArray full =
            "{\"id\":\"7\",\"sku\":\"A-1\",\"name\":\"Caf\\u00e9 "
            "\\\"especial\\\"\",\"description\":null,"
            "\"barcode\":7891000,\"category_id\":\" 3 "
            "\",\"purchase_price\":\"12.50\",\"sale_price\":25.0,"
            "\"stock_quantity\":4.9,\"min_stock\":\"x\",\"max_stock\":null,\"photo_path\":\"p/"
            "7.jpg\","
            "\"supplier_id\":null,\"is_active\":\" Yes "
            "\",\"is_kit\":1,\"has_grid\":true,\"weight\":\"0.350\","
            "\"dimensions\":\"\",\"notes\":[1,{\"a\":2}],\"endereco_estoque\":5,\"expiry_date\":\" "
            "2026-01-15 \","
            "\"batch_number\":\"L\xc3\xa9\",\"created_at\":\"2025-03-05 10:20:30.123456\","
            "\"updated_at\":\"2025-03-06T11:00:00Z\"}";
        QTest::newRow("every field, in every kind")
            << 200 << json
            << "{\"success\":true,\"message\":\"\",\"data\":[" + full + "," + full + "]}" << 2;
        // success comes after the list, so the reader must not require it to come first.
        QTest::newRow("pretty-printed, success after the list")
            << 200 << json
            << QByteArray(
                   "{\n  \"data\" : [ { \"id\" : 1 } ,\n { \"id\" : 2 } ] ,\n \"success\" : "
                   "true\n}\n")
            << 2;
        // A short first object followed by long ones.
        QTest::newRow("a tiny first object, then long ones")
            << 200 << json
            << "{\"success\":true,\"data\":[{}," + full + "," + full + "," + full + "]}" << 4;
        QTest::newRow("empty list")
            << 200 << json << QByteArray("{\"success\":true,\"data\":[]}") << 0;
        // When success is false, the list is ignored and gives zero products, not a failure.
        QTest::newRow("no success")
            << 200 << json << QByteArray("{\"success\":false,\"data\":[{\"id\":1}]}") << 0;
        // The text "true" does not count as success. Even the non-object element 2, which would
        // fail in a list that is read, causes no failure here, because the list is skipped.
        QTest::newRow("success as text")
            << 200 << json << QByteArray("{\"success\":\"true\",\"data\":[{\"id\":1},2]}") << 0;
        QTest::newRow("success missing")
            << 200 << json << QByteArray("{\"data\":[{\"id\":1}]}") << 0;
        // A null or missing data gives an empty list, but an object or a number under data is a
        // failure.
        QTest::newRow("data null")
            << 200 << json << QByteArray("{\"success\":true,\"data\":null}") << 0;
        QTest::newRow("data missing") << 200 << json << QByteArray("{\"success\":true}") << 0;
        QTest::newRow("data an object")
            << 200 << json << QByteArray("{\"success\":true,\"data\":{\"id\":1}}") << -1;
        QTest::newRow("data a number")
            << 200 << json << QByteArray("{\"success\":true,\"data\":5}") << -1;
        QTest::newRow("an element that is no object")
            << 200 << json << QByteArray("{\"success\":true,\"data\":[{\"id\":1},[2],{\"id\":3}]}")
            << -1;
        // With duplicate keys the last one wins, even when the last value is null, as in the next
        // row.
        QTest::newRow("the list twice: the last one counts")
            << 200 << json
            << QByteArray(
                   "{\"success\":true,\"data\":[{\"id\":1}],\"data\":[{\"id\":2},{\"id\":3}]}")
            << 2;
        QTest::newRow("a list, then null under the same key")
            << 200 << json << QByteArray("{\"success\":true,\"data\":[{\"id\":1}],\"data\":null}")
            << 0;
        QTest::newRow("null, then a list under the same key")
            << 200 << json << QByteArray("{\"success\":true,\"data\":null,\"data\":[{\"id\":4}]}")
            << 1;
        // The key is compared after unescaping, so the escaped spelling still finds the list.
        QTest::newRow("the key written with an escape")
            << 200 << json << QByteArray("{\"success\":true,\"d\\u0061ta\":[{\"id\":5}]}") << 1;
        // Only the envelope's own data key counts. A data list nested inside a product does not
        // replace it, so the count stays 1.
        QTest::newRow("a list under the same key inside a product")
            << 200 << json
            << QByteArray("{\"success\":true,\"data\":[{\"id\":1,\"data\":[{\"id\":9}]}]}") << 1;
        QTest::newRow("a key repeated inside a product")
            << 200 << json
            << QByteArray(
                   "{\"success\":true,\"data\":[{\"id\":1,\"name\":\"a\",\"id\":2,\"name\":3}]}")
            << 1;
        // Numbers out of range do not fail the read; the product is still counted.
        QTest::newRow("numbers out of range")
            << 200 << json
            << QByteArray(
                   "{\"success\":true,\"data\":[{\"id\":123456789012345678901234567890,\"sale_"
                   "price\":1e999,"
                   "\"purchase_price\":-1e400,\"weight\":1e-400,\"stock_quantity\":-"
                   "9223372036854775808}]}")
            << 1;
        QTest::newRow("cut off inside the list")
            << 200 << json << QByteArray("{\"success\":true,\"data\":[{\"id\":1},{\"id\":2") << -1;
        // The leading zero in 01 is not valid JSON. The whole read fails even though the first
        // product was fine.
        QTest::newRow("a fault inside a later product")
            << 200 << json << QByteArray("{\"success\":true,\"data\":[{\"id\":1},{\"id\":01}]}")
            << -1;
        // Any text after the closing brace fails the read.
        QTest::newRow("text after the object")
            << 200 << json << QByteArray("{\"success\":true,\"data\":[{\"id\":1}]} x") << -1;
        QTest::newRow("a list at the top") << 200 << json << QByteArray("[{\"id\":1}]") << -1;
        QTest::newRow("php warning before the envelope")
            << 200 << QByteArray("text/html")
            << QByteArray("<br />\n<b>Warning</b>: x\n{\"success\":true,\"data\":[{\"id\":1}]}")
            << 1;
        QTest::newRow("latin-1 charset")
            << 200 << QByteArray("application/json; charset=ISO-8859-1")
            << QByteArray("{\"success\":true,\"data\":[{\"id\":1,\"name\":\"caf\xe9\"}]}") << 1;
        // An error status fails the read even when a data list is present.
        QTest::newRow("error status with a message")
            << 422 << json
            << QByteArray("{\"success\":false,\"message\":\"Limite\",\"data\":[{\"id\":1}]}") << -1;
        QTest::newRow("error status without a message")
            << 500 << json << QByteArray("{\"data\":[{\"id\":1}]}") << -1;
        // An empty body fails even on status 200.
        QTest::newRow("empty body") << 200 << json << QByteArray() << -1;
    }
    void productListReadAsItComes() {
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(int, count);
        const HttpResult r = reply(status, body, contentType);
        QList<Product> asItComes;
        QList<Product> decoded;
        const QString fast =
            productsOutcome([&] { return ApiService::_productsFromReply(r); }, &asItComes);
        const QString whole = productsOutcome(
            [&] { return ApiService::_productList(ApiService::_handleResponse(r)); }, &decoded);
        // The outcome strings must match too, so on failure the two readers must give the same
        // text form, not just both fail.
        QCOMPARE(fast, whole);
        QVERIFY(asItComes == decoded);
        // A count of -1 only checks that the read failed; its text was already compared above.
        if (count < 0)
            QVERIFY2(fast.startsWith(QLatin1Char('!')), qPrintable(fast));
        else
            QCOMPARE(asItComes.size(), count);
    }

    void attempts_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QList<FakeReply>>("replies");
        QTest::addColumn<QString>("expected");  // as in handleResponse
        QTest::addColumn<int>("requests");  // -1: the HTTP layer may repeat an idempotent request
        QTest::addColumn<int>("pauses");

        const FakeReply ok = FakeReply::json(200, "{\"success\":true,\"data\":[]}");
        // An empty 404 body gives the not-found message from handleResponse.
        const FakeReply notFound = FakeReply::raw(404, {}, "application/json");
        const FakeReply unprocessable =
            FakeReply::json(422, "{\"success\":false,\"message\":\"X\"}");
        const FakeReply hang = FakeReply::neverAnswer();

        QTest::newRow("GET ok") << QByteArray("GET") << QList<FakeReply>{ok}
                                << "{\"success\":true,\"data\":[]}" << 1 << 0;
        // Replies are used in order: two failures, then success. That makes 3 requests with 2
        // pauses between them, and the pauses are checked below as 1000 ms and then 2000 ms.
        QTest::newRow("GET fails twice then succeeds")
            << QByteArray("GET")
            << QList<FakeReply>{notFound, FakeReply::json(500, "{\"message\":\"m\"}"), ok}
            << "{\"success\":true,\"data\":[]}" << 3 << 2;
        // A list of one reply answers all three attempts. The final failure wraps the last error's
        // text after the attempt count.
        QTest::newRow("GET 404 three times")
            << QByteArray("GET") << QList<FakeReply>{notFound}
            << "!Erro de conexão após 3 tentativas: ApiException: Recurso não encontrado" << 3 << 2;
        QTest::newRow("GET error status without message")
            << QByteArray("GET") << QList<FakeReply>{FakeReply::json(500, "{}")}
            << "!Erro de conexão após 3 tentativas: ApiException: Erro desconhecido" << 3 << 2;
        // Only the start of the message is checked, since the rest comes after "em ".
        QTest::newRow("GET times out three times")
            << QByteArray("GET") << QList<FakeReply>{hang}
            << "~Erro de conexão após 3 tentativas: sem resposta do servidor em " << 3 << 2;
        // A POST the server has seen is never sent again.
        QTest::newRow("POST error status fails at once")
            << QByteArray("POST") << QList<FakeReply>{unprocessable} << "!X" << 1 << 0;
        QTest::newRow("POST 2xx with success false")
            << QByteArray("POST")
            << QList<FakeReply>{FakeReply::json(200, "{\"success\":false,\"message\":\"X\"}")}
            << "{\"success\":false,\"message\":\"X\"}" << 1 << 0;
        // A POST that timed out is sent once and produces the time-limit message, with no attempt
        // count.
        QTest::newRow("POST timed out is not resent")
            << QByteArray("POST") << QList<FakeReply>{hang}
            << "!Tempo limite excedido. Verifique sua conexão com a internet." << 1 << 0;
        // A dropped connection after a POST was sent is not retried either; only the message
        // prefix is checked.
        QTest::newRow("POST connection dropped after sending is not resent")
            << QByteArray("POST") << QList<FakeReply>{FakeReply::closeConnection()}
            << "~Erro de conexão: " << 1 << 0;
        QTest::newRow("POST html on success status")
            << QByteArray("POST")
            << QList<FakeReply>{FakeReply::raw(200, "<html>oops</html>", "text/html")}
            << "!Não foi possível extrair JSON do HTML/warnings PHP" << 1 << 0;
        // PUT is sent once as well. Its failure carries the connection prefix with the exception
        // text, unlike the POST 422 row, which gives the bare message.
        QTest::newRow("PUT 404 empty")
            << QByteArray("PUT") << QList<FakeReply>{notFound}
            << "!Erro de conexão: ApiException: Recurso não encontrado" << 1 << 0;
        QTest::newRow("PUT ok") << QByteArray("PUT") << QList<FakeReply>{ok}
                                << "{\"success\":true,\"data\":[]}" << 1 << 0;
        QTest::newRow("DELETE error status")
            << QByteArray("DELETE") << QList<FakeReply>{FakeReply::json(500, "{\"message\":\"m\"}")}
            << "!Erro de conexão: ApiException: m" << 1 << 0;
        QTest::newRow("DELETE times out")
            << QByteArray("DELETE") << QList<FakeReply>{hang}
            << "!Tempo limite excedido. Verifique sua conexão com a internet." << 1 << 0;
        // The request count is not checked here, because of the HTTP-layer repeat noted on the
        // requests column.
        QTest::newRow("DELETE connection dropped")
            << QByteArray("DELETE") << QList<FakeReply>{FakeReply::closeConnection()}
            << "!Erro de conexão. Verifique se o servidor está acessível." << -1 << 0;
    }
    void attempts() {
        QFETCH(QByteArray, method);
        QFETCH(QList<FakeReply>, replies);
        QFETCH(QString, expected);
        QFETCH(int, requests);
        QFETCH(int, pauses);

        FakeBackend backend;
        // waitFor looks at the first reply. Only the rows whose first reply never answers get the
        // 300 ms wait, and every other row waits as long as a hang.
        TransportUnderTest transport(backend, waitFor(replies.first()));
        backend.on(method, QStringLiteral("thing.php"), replies);

        // The {"a":1} body is sent only with POST and PUT; GET and DELETE take none.
        OrderedJson body = OrderedJson::object();
        body.insert("a", 1);
        QString actual;
        if (method == "GET")
            actual = outcome(ApiService::_get(QStringLiteral("thing.php")));
        else if (method == "POST")
            actual = outcome(ApiService::_post(QStringLiteral("thing.php"), body));
        else if (method == "PUT")
            actual = outcome(ApiService::_put(QStringLiteral("thing.php"), body));
        else
            actual = outcome(ApiService::_delete(QStringLiteral("thing.php")));

        if (expected.startsWith(QLatin1Char('~')))
            QVERIFY2(actual.startsWith(QLatin1Char('!') + expected.mid(1)), qPrintable(actual));
        else
            QCOMPARE(actual, expected);
        // A negative count skips this check, as the DELETE dropped-connection row needs.
        if (requests >= 0) QCOMPARE(backend.count(method, QStringLiteral("thing.php")), requests);
        QCOMPARE(transport.pauses().size(), pauses);
        // Two pauses must be exactly 1000 ms and then 2000 ms: each wait between attempts doubles
        // the one before it.
        if (pauses == 2)
            QCOMPARE(transport.pauses(), (QList<std::chrono::milliseconds>{1000ms, 2000ms}));
    }

    // Nothing listens: the server never saw the request, so a POST may be retried.
    void unreachableServer_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("expectedPrefix");
        QTest::addColumn<int>("pauses");
        // GET and POST both get three attempts with two pauses. PUT is tried once with its own
        // wording, and DELETE gets the server-unreachable message.
        QTest::newRow("GET") << QByteArray("GET")
                             << "Erro de conexão após 3 tentativas: não foi possível conectar ao "
                                "servidor"
                             << 2;
        QTest::newRow("POST") << QByteArray("POST")
                              << "Erro de conexão após 3 tentativas: não foi possível conectar ao "
                                 "servidor"
                              << 2;
        QTest::newRow("PUT") << QByteArray("PUT")
                             << "Erro de conexão: não foi possível conectar ao servidor" << 0;
        QTest::newRow("DELETE") << QByteArray("DELETE")
                                << "Erro de conexão. Verifique se o servidor está acessível." << 0;
    }
    void unreachableServer() {
        QFETCH(QByteArray, method);
        QFETCH(QString, expectedPrefix);
        QFETCH(int, pauses);
        FakeBackend backend;
        TransportUnderTest transport(backend);
        // The root is replaced after TransportUnderTest set it. The loopback http address is still
        // accepted by the root rule, so the request is attempted and finds nothing listening.
        AppConfig::setApiRoot(QStringLiteral("http://127.0.0.1:%1/backend/api").arg(closedPort()));
        QString actual;
        if (method == "GET")
            actual = outcome(ApiService::_get(QStringLiteral("x")));
        else if (method == "POST")
            actual = outcome(ApiService::_post(QStringLiteral("x"), OrderedJson::object()));
        else if (method == "PUT")
            actual = outcome(ApiService::_put(QStringLiteral("x"), OrderedJson::object()));
        else
            actual = outcome(ApiService::_delete(QStringLiteral("x")));
        QVERIFY2(actual.startsWith(QLatin1Char('!') + expectedPrefix), qPrintable(actual));
        QCOMPARE(transport.pauses().size(), pauses);
    }

    void headersFollowTheToken() {
        FakeBackend backend;
        TransportUnderTest transport(backend);
        backend.on("GET", QStringLiteral("a"), FakeReply::json(200, "{}"));
        backend.on("POST", QStringLiteral("b"), FakeReply::json(200, "{}"));

        // ignoreMessage also fails the test if this debug line is not logged, so the no-token path
        // is checked as well.
        QTest::ignoreMessage(QtDebugMsg, "⚠️ NENHUM TOKEN DISPONÍVEL PARA ENVIAR");
        outcome(ApiService::_get(QStringLiteral("a")));
        RecordedRequest sent = backend.last();
        QVERIFY(!sent.hasHeader("Authorization"));
        // GET's Content-Type has no charset, while POST's below adds "; charset=utf-8".
        QCOMPARE(sent.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(sent.header("Accept"), QByteArray("application/json"));

        // The token set here is cleared by TransportUnderTest's destructor, so it does not leak
        // into later tests.
        ApiService::setAuthToken(QStringLiteral("tok-123"));
        outcome(ApiService::_post(QStringLiteral("b"), OrderedJson::object()));
        sent = backend.last();
        QCOMPARE(sent.header("Authorization"), QByteArray("Bearer tok-123"));
        QCOMPARE(sent.header("Content-Type"), QByteArray("application/json; charset=utf-8"));
    }

    void queryIsFormEncodedInOrder() {
        FakeBackend backend;
        TransportUnderTest transport(backend);
        backend.on("GET", QStringLiteral("products.php"), FakeReply::json(200, "{}"));
        const QueryParams params{
            {QStringLiteral("search"), QStringLiteral("café com leite & pão/1+1")},
            {QStringLiteral("limit"), QStringLiteral("50")},
            {QStringLiteral("empty"), QString()},
            {QStringLiteral("a~b"), QStringLiteral("x.y_z-")}};
        outcome(ApiService::_get(QStringLiteral("products.php"), params));
        // Spaces become '+', and '&', '/' and '+' are escaped. Non-ASCII letters go as UTF-8
        // percent escapes, an empty value leaves only its key, and '~' stays as it is in both key
        // and value.
        QCOMPARE(backend.last().rawQuery,
                 QByteArray(
                     "search=caf%C3%A9+com+leite+%26+p%C3%A3o%2F1%2B1&limit=50&empty&a~b=x.y_z-"));
        // The path keeps the /backend/api prefix of the fake backend's API root.
        QCOMPARE(backend.last().path, QStringLiteral("/backend/api/products.php"));
    }

    void bodyKeepsOrderAndReals() {
        FakeBackend backend;
        TransportUnderTest transport(backend);
        backend.on("POST", QStringLiteral("create_product.php"),
                   FakeReply::json(200, "{\"success\":true}"));
        OrderedJson body = OrderedJson::object();
        body.insert("name", QStringLiteral("Sabão"));
        body.insert("price", 25.0);
        body.insert("stock", 3);
        outcome(ApiService::_post(QStringLiteral("create_product.php"), body));
        // Keys keep their insertion order, 25.0 is not shortened to 25, and the ã is written as
        // UTF-8 bytes.
        QCOMPARE(backend.last().body,
                 QByteArray("{\"name\":\"Sab\xc3\xa3o\",\"price\":25.0,\"stock\":3}"));
    }

    void refusesPlainHttpToOtherHosts_data() {
        QTest::addColumn<QString>("root");
        QTest::addColumn<bool>("accepted");
        // https is accepted for any host, plain http only for loopback and localhost, and other
        // schemes and an empty root are refused.
        QTest::newRow("https") << "https://loja.example.com/backend/api" << true;
        QTest::newRow("http remote") << "http://loja.example.com/backend/api" << false;
        QTest::newRow("http loopback") << "http://127.0.0.1:8080/backend/api" << true;
        QTest::newRow("http localhost") << "http://localhost/backend/api" << true;
        QTest::newRow("ftp") << "ftp://127.0.0.1/backend/api" << false;
        QTest::newRow("empty") << "" << false;
    }
    void refusesPlainHttpToOtherHosts() {
        QFETCH(QString, root);
        QFETCH(bool, accepted);
        QCOMPARE(AppConfig::isApiRootAcceptable(root), accepted);
    }

    // The URL of a path and an optional query map: entries in the map's
    // order, form-encoded; an empty value is the key alone; a given but empty
    // map gives an empty query, no map none at all.
    void urlForming_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("withMap");
        QTest::addColumn<QueryParams>("query");
        QTest::addColumn<QByteArray>("tail");  // after the API root

        // Without a map the URL has no '?'. An empty map still adds a bare '?', as the next row
        // shows.
        QTest::newRow("no map") << "grids.php" << false << QueryParams{}
                                << QByteArray("/grids.php");
        QTest::newRow("empty map")
            << "categories.php" << true << QueryParams{} << QByteArray("/categories.php?");
        QTest::newRow("order kept, empty value is the key alone")
            << "products.php" << true
            << QueryParams{{"limit", "50"}, {"search", ""}, {"offset", "0"}}
            << QByteArray("/products.php?limit=50&search&offset=0");
        QTest::newRow("unreserved kept, space as plus, the rest escaped")
            << "products.php" << true << QueryParams{{"q", "a-b.c_d~e f+g&h=i/ç"}}
            << QByteArray("/products.php?q=a-b.c_d~e+f%2Bg%26h%3Di%2F%C3%A7");
        QTest::newRow("further segments")
            << "grids/7/values" << false << QueryParams{} << QByteArray("/grids/7/values");
    }
    void urlForming() {
        QFETCH(QString, path);
        QFETCH(bool, withMap);
        QFETCH(QueryParams, query);
        QFETCH(QByteArray, tail);
        FakeBackend backend;
        TransportUnderTest transport(backend);
        const QUrl url = withMap ? ApiService::_url(path, query) : ApiService::_url(path);
        // The expected URL is the API root followed by the row's tail, compared as encoded bytes.
        QCOMPARE(url.toEncoded(), ApiService::baseUrl().toUtf8() + tail);
    }

    void refusedRootSendsNothing() {
        FakeBackend backend;
        TransportUnderTest transport(backend);
        // This remote http root is refused, so the request fails before anything is sent and the
        // backend records zero requests.
        AppConfig::setApiRoot(QStringLiteral("http://example.com/backend/api"));
        const QString actual = outcome(ApiService::_get(QStringLiteral("x")));
        QVERIFY2(actual.startsWith(QStringLiteral("!Endereço do servidor recusado")),
                 qPrintable(actual));
        QCOMPARE(backend.requests().size(), 0);
    }
};

// GUI-less main: the tests run under a QCoreApplication, with the event loop that the network
// replies need.
QTEST_GUILESS_MAIN(TestApiTransport)
#include "tst_api_transport.moc"
