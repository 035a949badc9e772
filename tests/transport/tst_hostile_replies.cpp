// Replies a hostile or broken backend may send: redirects to other machines,
// replies too large to hold, bodies cut off, numbers beyond any range. Each
// row checks what was sent where and what the caller is told.
#include <qcoro/qcorotask.h>
#include <zlib.h>
#include <QTest>
#include <cmath>

#include "models/product.h"
#include "providers/products_provider.h"
#include "services/api_service.h"
#include "services/http_client.h"
#include "services/multi_tenant_auth_service.h"
#include "services/preference_store.h"
#include "session_fixture.h"
#include "utils/money.h"

using namespace std::chrono_literals;

namespace {

// The reply map's JSON text, or "!" + the failure message.
QString outcome(QCoro::Task<OrderedJson>&& task) {
    // The task is awaited to completion here, and an ApiException it throws is caught, so each row
    // compares one string whether the call passed or failed. Other exception types pass through
    // and fail the test.
    try {
        // On success, the reply map's toJson text is decoded as UTF-8, so rows can compare it
        // directly with kOk.
        return QString::fromUtf8(awaitTask(std::move(task)).toJson());
    } catch (const ApiException& e) {
        // The leading '!' keeps failure text apart from success text, which in these rows is a
        // JSON object starting with '{'.
        return QStringLiteral("!") + e.message();
    }
}

// Dispatches to one of the four ApiService verbs by name. Any name other than GET, POST or PUT
// falls through to DELETE.
QString run(const QByteArray& operation, const QString& path) {
    // POST and PUT carry a one-field body with a password-like value, so redirect tests can show
    // that no body reached another machine.
    OrderedJson body = OrderedJson::object();
    body.insert("senha", QStringLiteral("segredo"));
    if (operation == "GET") return outcome(ApiService::_get(path));
    if (operation == "POST") return outcome(ApiService::_post(path, body));
    if (operation == "PUT") return outcome(ApiService::_put(path, body));
    return outcome(ApiService::_delete(path));
}

// A minimal success reply with an empty data list. Several tests compare results with this exact
// text, so its key order and spacing matter.
const QByteArray kOk = R"({"success":true,"data":[]})";

// `head`, `fill` letters 'a' and `tail`, compressed as the encoding names
// ("gzip" or "deflate", zlib's stream), made piece by piece.
QByteArray compressed(const QByteArray& encoding, const QByteArray& head, qint64 fill,
                      const QByteArray& tail) {
    // Zero-initialised, so the allocator fields are null and zlib uses its default allocator.
    z_stream z{};
    // Window bits of 15 give a zlib stream, and adding 16 (31) makes zlib write a gzip header and
    // trailer instead. The fastest level keeps hundreds of megabytes of repeated letters quick to
    // compress. Return codes are not checked.
    deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, encoding == "gzip" ? 15 + 16 : 15, 9,
                 Z_DEFAULT_STRATEGY);
    QByteArray out;
    // A 64 KiB output window, reused by every deflate call.
    QByteArray buffer(64 * 1024, '\0');
    // Compresses one input buffer with the given flush mode. It calls deflate again whenever the
    // output window came back completely full, because a full window means more output may be
    // pending.
    auto feed = [&](const QByteArray& in, int flush) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
        z.avail_in = uInt(in.size());
        do {
            z.next_out = reinterpret_cast<Bytef*>(buffer.data());
            z.avail_out = uInt(buffer.size());
            deflate(&z, flush);
            // Appends only the bytes written: the window size minus the space deflate left unused.
            out.append(buffer.constData(), buffer.size() - qsizetype(z.avail_out));
        } while (z.avail_out == 0);
    };
    // The head goes in without flushing, so head, fill and tail form one continuous stream.
    feed(head, Z_NO_FLUSH);
    // The fill is produced in 1 MiB slices, so the full uncompressed text never sits in memory.
    // For 256 MiB that is 256 full slices.
    const QByteArray piece(1024 * 1024, 'a');
    // Each pass subtracts one slice, and the last pass takes only what is left. For example, a
    // fill of 1.5 MiB feeds 1 MiB, then piece.left(512 KiB). A fill of 0 skips the loop.
    for (qint64 left = fill; left > 0; left -= piece.size())
        feed(left >= piece.size() ? piece : piece.left(left), Z_NO_FLUSH);
    // Z_FINISH with the tail ends the stream and writes its trailer; the do-while drains all of
    // it.
    feed(tail, Z_FINISH);
    deflateEnd(&z);
    return out;
}

// Restores the reply limit of the installation at the end of a test.
struct ReplyLimitFor {
    // The setter is static, so the limit applies to the whole process for as long as the guard
    // lives in the test's scope.
    explicit ReplyLimitFor(qint64 bytes) { HttpClient::setReplyLimit(bytes); }
    // replyLimitTexts runs after overSizeReply and expects the 64 MiB default, which depends on
    // this reset.
    ~ReplyLimitFor() { HttpClient::setReplyLimit(std::nullopt); }
};

}  // namespace

// Qt Test runs the private slots in declaration order, and a slot with a matching _data slot runs
// once per row. Each test builds its own FakeBackend and transport.
class TestHostileReplies : public QObject {
    Q_OBJECT
private slots:
    // The backend answers with a redirect to another origin: the request is
    // not sent there (neither token nor body), and the caller is told of a
    // refusal, once: not tried again (the answer would be the same), and not
    // wrapped as a connection error.
    void crossOriginRedirect_data() {
        QTest::addColumn<QByteArray>("operation");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("expected");  // message prefix
        // The number of times home must see the request; it is 1 in every row, so nothing is
        // retried.
        QTest::addColumn<int>("sentHome");

        // One shared prefix. Each failure must start with it and must also contain the other
        // backend's base URL.
        const QString refused =
            QStringLiteral("O servidor redirecionou a requisição para outro endereço");
        // The 301 and 302 rows sit alongside 307 and 308, which under HTTP keep the method and
        // body. Every row must be refused in the same way.
        QTest::newRow("GET 302") << QByteArray("GET") << 302 << refused << 1;
        QTest::newRow("GET 301") << QByteArray("GET") << 301 << refused << 1;
        QTest::newRow("POST 307") << QByteArray("POST") << 307 << refused << 1;
        QTest::newRow("POST 302") << QByteArray("POST") << 302 << refused << 1;
        QTest::newRow("PUT 307") << QByteArray("PUT") << 307 << refused << 1;
        QTest::newRow("PUT 308") << QByteArray("PUT") << 308 << refused << 1;
        QTest::newRow("DELETE 307") << QByteArray("DELETE") << 307 << refused << 1;
    }
    void crossOriginRedirect() {
        QFETCH(QByteArray, operation);
        QFETCH(int, status);
        QFETCH(QString, expected);
        QFETCH(int, sentHome);

        FakeBackend home;
        // A second, independent backend stands for the other origin the redirect points to.
        FakeBackend elsewhere;
        TransportUnderTest transport(home, 1000ms);
        // A known token is set before the request and checked unchanged at the end, so the refusal
        // must not clear the session.
        ApiService::setAuthToken(QStringLiteral("tok-secreto"));
        // elsewhere answers anything with success, so a followed redirect would produce success
        // text and fail the prefix check.
        elsewhere.setFallback([](const RecordedRequest&) { return FakeReply::json(200, kOk); });
        home.on(operation, QStringLiteral("thing.php"),
                FakeReply::redirect(status, elsewhere.apiRoot() + QStringLiteral("/thing.php")));

        const QString actual = run(operation, QStringLiteral("thing.php"));

        // Only the start is checked, because the message goes on to name the redirect target.
        QVERIFY2(actual.startsWith(QLatin1Char('!') + expected), qPrintable(actual));
        QVERIFY2(actual.contains(elsewhere.baseUrl()), qPrintable(actual));
        // A count of one on home together with no pauses shows that the refusal was not retried.
        QCOMPARE(home.count(operation, QStringLiteral("thing.php")), sentHome);
        // No request at all on elsewhere means neither the Authorization header nor the body was
        // sent there.
        QCOMPARE(elsewhere.requests().size(), 0);
        QCOMPARE(transport.pauses().size(), 0);
        QCOMPARE(ApiService::authToken(), std::optional<QString>(QStringLiteral("tok-secreto")));
        // Told apart by its kind, not by its words.
        if (operation != "GET") return;
        // For GET rows a second call hits the same redirect route, so it fails again, and this
        // time the exception itself is inspected.
        try {
            awaitTask(ApiService::_get(QStringLiteral("thing.php")));
            QFAIL("the refused redirect passed");
        } catch (const ApiException& e) {
            QCOMPARE(e.describe().kind, FailureKind::Refused);
            // The reported status is the redirect status from the row, not a transport code.
            QCOMPARE(e.statusCode(), status);
            QVERIFY(!e.outcomeUnknown());
        }
    }

    // A redirect within the API root's origin is still followed, with its
    // headers.
    void sameOriginRedirectIsFollowed() {
        FakeBackend home;
        TransportUnderTest transport(home, 1000ms);
        ApiService::setAuthToken(QStringLiteral("tok-1"));
        home.on("GET", QStringLiteral("old.php"),
                FakeReply::redirect(301, home.apiRoot() + QStringLiteral("/new.php")));
        home.on("GET", QStringLiteral("new.php"), FakeReply::json(200, kOk));
        QCOMPARE(run("GET", QStringLiteral("old.php")), QString::fromLatin1(kOk));
        // The new target is hit exactly once after the hop.
        QCOMPARE(home.count("GET", QStringLiteral("new.php")), 1);
        // The last request still carries the bearer token, showing that headers survive a
        // same-origin redirect.
        QCOMPARE(home.last().header("Authorization"), QByteArray("Bearer tok-1"));
    }

    // A table test of HttpClient::mayFollowRedirect alone, with no network involved.
    void redirectRule_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("crossOrigin");  // the request may leave its origin
        QTest::addColumn<bool>("followed");
        // The source URL for most rows: https on the default port 443.
        const QString api = QStringLiteral("https://loja.example.com/backend/api/x");
        QTest::newRow("same origin") << api << "https://loja.example.com/outro" << false << true;
        // An explicit :443 equals the default https port, so this is still the same origin.
        QTest::newRow("default port written out")
            << api << "https://loja.example.com:443/y" << false << true;
        // Host comparison ignores letter case.
        QTest::newRow("host letters in upper case")
            << api << "https://LOJA.example.com/y" << false << true;
        QTest::newRow("other host") << api << "https://evil.example.net/x" << false << false;
        QTest::newRow("other port") << api << "https://loja.example.com:8443/x" << false << false;
        // Dropping to http changes the scheme, and with it the origin, even on the same host.
        QTest::newRow("down to http, same host")
            << api << "http://loja.example.com/x" << false << false;
        // With cross-origin redirects off, even an upgrade to https counts as leaving the origin.
        QTest::newRow("up to https is another origin")
            << "http://127.0.0.1:8080/a"
            << "https://127.0.0.1:8080/a" << false << false;
        // With crossOrigin on, another host is allowed over https, but the next two rows show that
        // neither http nor a file URL is.
        QTest::newRow("picture to another site")
            << api << "https://cdn.example.net/p.png" << true << true;
        QTest::newRow("picture down to http")
            << api << "http://cdn.example.net/p.png" << true << false;
        QTest::newRow("picture to a file") << api << "file:///etc/passwd" << true << false;
    }
    void redirectRule() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, crossOrigin);
        QFETCH(bool, followed);
        // Default limits, with only crossOriginRedirects overridden per row.
        HttpLimits limits;
        limits.crossOriginRedirects = crossOrigin;
        QCOMPARE(HttpClient::mayFollowRedirect(QUrl(from), QUrl(to), limits), followed);
    }

    // The sign-in answered by another machine is not accepted, and the
    // password never reaches it.
    void signInRedirectedElsewhere() {
        SessionFixture f;
        FakeBackend elsewhere;
        // elsewhere would answer with a valid-looking login and token, so accepting it would
        // surface as a success.
        elsewhere.setFallback([](const RecordedRequest&) {
            return FakeReply::json(
                200, "{\"success\":true,\"data\":{\"user\":" + SessionFixture::userJson() +
                         ",\"token\":\"tok-falso\"}}");
        });
        // A 307 keeps the method and body, so following it would forward the password.
        f.backend.on(
            "POST", QStringLiteral("simple_auth.php"),
            FakeReply::redirect(307, elsewhere.apiRoot() + QStringLiteral("/simple_auth.php")));

        MultiTenantAuthService service;
        const LoginResult result =
            awaitTask(service.login(QStringLiteral("dona@loja.com"), QStringLiteral("segredo")));

        QVERIFY(!result.isSuccess);
        // The sign-in shows the caller a generic connection error rather than the redirect
        // wording.
        QCOMPARE(result.message, std::optional<QString>(QStringLiteral("Erro de conexão")));
        QCOMPARE(f.backend.count("POST", QStringLiteral("simple_auth.php")), 1);
        QCOMPARE(elsewhere.requests().size(), 0);
        // No token is set, nothing is written to the preference store, and no credentials are
        // saved.
        QVERIFY(!ApiService::authToken());
        QVERIFY(f.store().keys().isEmpty());
        QVERIFY(f.credentials->entries.isEmpty());
    }

    // Past the limit the transfer stops and nothing is tried again: the same
    // reply would pass it again.
    void overSizeReply_data() {
        QTest::addColumn<QByteArray>("operation");
        QTest::addColumn<bool>("declared");  // the length is announced up front
        QTest::newRow("GET") << QByteArray("GET") << true;
        QTest::newRow("POST") << QByteArray("POST") << true;
        QTest::newRow("PUT") << QByteArray("PUT") << true;
        QTest::newRow("DELETE") << QByteArray("DELETE") << true;
        // Without a Content-Length, the limit has to be enforced while bytes arrive, not from a
        // header.
        QTest::newRow("GET, length not announced") << QByteArray("GET") << false;
    }
    void overSizeReply() {
        QFETCH(QByteArray, operation);
        QFETCH(bool, declared);
        FakeBackend home;
        TransportUnderTest transport(home, 2000ms);
        // The limit is lowered to 4096 bytes for this test only.
        const ReplyLimitFor limit(4096);
        // 64 KiB of 'x' plus the wrapper is about sixteen times the limit.
        const QByteArray big = "{\"success\":true,\"data\":\"" + QByteArray(64 * 1024, 'x') + "\"}";
        FakeReply reply = FakeReply::json(200, big);
        if (!declared) reply.chunked = true;
        home.on(operation, QStringLiteral("big.php"), reply);

        const QString actual = run(operation, QStringLiteral("big.php"));

        // A 4096-byte limit is given in bytes, while replyLimitTexts shows 64 MiB given as 64 MB.
        QCOMPARE(actual, QStringLiteral(
                             "!Resposta grande demais: o servidor passou do limite de 4096 bytes "
                             "e a resposta foi interrompida."));
        QCOMPARE(home.count(operation, QStringLiteral("big.php")), 1);
        QCOMPARE(transport.pauses().size(), 0);
    }

    // A small compressed reply that inflates past the limit is a reply too
    // large, stopped as it inflates, not a truncated body read as bad JSON;
    // and like any reply past the limit it is not asked for again.
    void inflatingReply_data() {
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<QByteArray>("operation");
        QTest::newRow("gzip, GET") << QByteArray("gzip") << QByteArray("GET");
        QTest::newRow("deflate, GET") << QByteArray("deflate") << QByteArray("GET");
        QTest::newRow("gzip, POST") << QByteArray("gzip") << QByteArray("POST");
    }
    void inflatingReply() {
        QFETCH(QByteArray, encoding);
        QFETCH(QByteArray, operation);
        FakeBackend home;
        TransportUnderTest transport(home, 20000ms);
        // 256 MiB of JSON text in well under a megabyte.
        FakeReply reply = FakeReply::json(
            200, compressed(encoding, "{\"success\":true,\"data\":\"", 256 * 1024 * 1024, "\"}"));
        // The header names the same coding the body was compressed with, so the network layer
        // inflates it.
        reply.headers.append({"Content-Encoding", encoding});
        home.on(operation, QStringLiteral("big.php"), reply);

        const QString actual = run(operation, QStringLiteral("big.php"));

        // No guard is set here, so the default 64 MiB limit applies, and the 256 MiB of text is
        // four times that. The expected text is built from tooLargeText, so it follows the limit.
        QCOMPARE(actual, QLatin1Char('!') + HttpClient::tooLargeText(HttpClient::replyLimit()));
        QVERIFY2(actual.contains(QLatin1String("Resposta grande demais")), qPrintable(actual));
        QCOMPARE(home.count(operation, QStringLiteral("big.php")), 1);
        QCOMPARE(transport.pauses().size(), 0);
    }

    // A reply whose content codings the network layer does not undo (the
    // same coding twice, one it does not know) is refused at once, in words:
    // asking again brings the same bytes, read as broken JSON three times.
    void contentCodings_data() {
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<QByteArray>("operation");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("sent");
        const QString refused = QStringLiteral(
            "!O servidor enviou a resposta compactada num formato que o programa não lê.");
        QTest::newRow("gzip, gzip; GET")
            << QByteArray("gzip, gzip") << QByteArray("GET") << refused << 1;
        QTest::newRow("gzip, gzip; POST")
            << QByteArray("gzip, gzip") << QByteArray("POST") << refused << 1;
        // PUT reports the same refusal wrapped as a connection error; mid(1) drops the '!' from
        // the shared text. It is still sent only once.
        QTest::newRow("gzip, gzip; PUT")
            << QByteArray("gzip, gzip") << QByteArray("PUT")
            << "!Erro de conexão: ApiException: " + refused.mid(1) << 1;
        // A single gzip layer is undone, and the caller gets kOk exactly.
        QTest::newRow("gzip; GET")
            << QByteArray("gzip") << QByteArray("GET") << QString::fromLatin1(kOk) << 1;
        // An upper-case coding name is accepted too.
        QTest::newRow("GZIP; GET")
            << QByteArray("GZIP") << QByteArray("GET") << QString::fromLatin1(kOk) << 1;
        // An unknown coding is refused with the same text, even though the body here is valid
        // gzip.
        QTest::newRow("a coding nobody knows; GET")
            << QByteArray("x-unknown") << QByteArray("GET") << refused << 1;
    }
    void contentCodings() {
        QFETCH(QByteArray, encoding);
        QFETCH(QByteArray, operation);
        QFETCH(QString, expected);
        QFETCH(int, sent);
        FakeBackend home;
        TransportUnderTest transport(home, 2000ms);
        // kOk gzipped once with no fill. Only headers that list two codings get a second layer.
        QByteArray body = compressed("gzip", kOk, 0, "");
        if (encoding.contains(',')) body = compressed("gzip", body, 0, "");
        FakeReply reply = FakeReply::json(200, body);
        reply.headers.append({"Content-Encoding", encoding});
        home.on(operation, QStringLiteral("coded.php"), reply);

        const QString actual = run(operation, QStringLiteral("coded.php"));

        QCOMPARE(actual, expected);
        // Every row expects exactly one request, whether it passed or was refused.
        QCOMPARE(home.count(operation, QStringLiteral("coded.php")), sent);
    }

    // What the seller reads of it: the stock list's error, after one request.
    void aRepeatedCodingReadsAsAFormatError() {
        FakeBackend home;
        TransportUnderTest transport(home, 2000ms);
        // kOk gzipped twice, matching the header that lists gzip twice.
        FakeReply reply =
            FakeReply::json(200, compressed("gzip", compressed("gzip", kOk, 0, ""), 0, ""));
        reply.headers.append(qMakePair(QByteArray("Content-Encoding"), QByteArray("gzip, gzip")));
        home.on("GET", QStringLiteral("products.php"), reply);
        ProductsProvider products;
        // loadAllProducts returns normally and records the failure in error() instead of throwing.
        awaitTask(products.loadAllProducts());
        // The provider shows its own format message, not the coding refusal text.
        QCOMPARE(products.error(),
                 std::optional<QString>(QStringLiteral(
                     "Erro ao carregar produtos: resposta do servidor em formato inesperado")));
        QCOMPARE(home.count("GET", QStringLiteral("products.php")), 1);
        QCOMPARE(transport.pauses().size(), 0);
    }

    void replyLimitTexts() {
        QCOMPARE(HttpClient::tooLargeText(64 * 1024 * 1024),
                 QStringLiteral("Resposta grande demais: o servidor passou do limite de 64 MB e a "
                                "resposta foi interrompida."));
        // The qint64 cast matches replyLimit's type, because QCOMPARE needs both sides to have the
        // same type.
        QCOMPARE(HttpClient::replyLimit(), qint64(64) * 1024 * 1024);
    }

    // A body cut off by a closed connection is a network failure, not a
    // formatting error: a GET is tried again, a POST the server saw is not.
    void cutBody_data() {
        QTest::addColumn<QByteArray>("operation");
        QTest::addColumn<QString>("expected");  // prefix
        QTest::addColumn<int>("sent");
        // The number of retry waits the transport recorded.
        QTest::addColumn<int>("pauses");
        // GET: the first reply is cut, one pause follows, and the second attempt returns kOk, so
        // two requests are sent.
        QTest::newRow("GET, then whole") << QByteArray("GET") << QString::fromLatin1(kOk) << 2 << 1;
        // POST is not retried, and the message names the interrupted connection.
        QTest::newRow("POST") << QByteArray("POST")
                              << "!Erro de conexão: a conexão com o servidor foi interrompida" << 1
                              << 0;
        QTest::newRow("PUT") << QByteArray("PUT")
                             << "!Erro de conexão: a conexão com o servidor foi interrompida" << 1
                             << 0;
        // DELETE expects a different, generic connection message, and its request count is not
        // checked (see below).
        QTest::newRow("DELETE") << QByteArray("DELETE")
                                << "!Erro de conexão. Verifique se o servidor está acessível." << 1
                                << 0;
    }
    void cutBody() {
        QFETCH(QByteArray, operation);
        QFETCH(QString, expected);
        QFETCH(int, sent);
        QFETCH(int, pauses);
        FakeBackend home;
        TransportUnderTest transport(home, 2000ms);
        const QByteArray whole =
            R"({"success":true,"data":[{"id":1,"name":"Arroz 5kg"},{"id":2}]})";
        // The rows imply that the first attempt gets the cut body and a later attempt gets kOk.
        home.on(operation, QStringLiteral("list.php"),
                QList<FakeReply>{FakeReply::cutBody(200, whole), FakeReply::json(200, kOk)});

        const QString actual = run(operation, QStringLiteral("list.php"));

        QVERIFY2(actual.startsWith(expected), qPrintable(actual));
        // The cut must not be reported as a formatting error.
        QVERIFY2(!actual.contains(QStringLiteral("formatação")), qPrintable(actual));
        // DELETE rows skip the count check.
        if (operation != "DELETE")
            QCOMPARE(home.count(operation, QStringLiteral("list.php")), sent);
        QCOMPARE(transport.pauses().size(), pauses);
    }

    // Numbers beyond every range never read as a plain 0.
    void outOfRangeNumbers_data() {
        QTest::addColumn<QByteArray>("number");
        QTest::addColumn<double>("expected");
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("1e999") << QByteArray("1e999") << inf;
        QTest::newRow("-1e400") << QByteArray("-1e400") << -inf;
        QTest::newRow("0.0001e400") << QByteArray("0.0001e400") << inf;
        // One million nines overflow a double to positive infinity.
        QTest::newRow("million-digit integer") << QByteArray(1'000'000, '9') << inf;
        QTest::newRow("negative million-digit integer") << "-" + QByteArray(1'000'000, '7') << -inf;
        // 2^64 is one past the unsigned 64-bit range, yet it is exactly representable as a double.
        QTest::newRow("integer beyond 64 bits")
            << QByteArray("18446744073709551616") << 18446744073709551616.0;
        // Underflow to zero is accepted as a plain 0.
        QTest::newRow("too small is zero") << QByteArray("1e-999") << 0.0;
        // Zero digits give 0 whatever the exponent; a huge exponent must not turn this into
        // infinity.
        QTest::newRow("huge exponent, zero digits") << QByteArray("0e99999") << 0.0;
    }
    void outOfRangeNumbers() {
        QFETCH(QByteArray, number);
        QFETCH(double, expected);
        FakeBackend home;
        TransportUnderTest transport(home, 2000ms);
        // The number is spliced into the JSON raw, so it is parsed as a number token, not a
        // string.
        home.on(
            "GET", QStringLiteral("products.php"),
            FakeReply::json(200, R"({"success":true,"data":[{"id":1,"name":"Arroz","sale_price":)" +
                                     number + R"(,"purchase_price":2.5}]})"));

        const QList<Product> products = awaitTask(ApiService::getProducts(50));

        QCOMPARE(products.size(), 1);
        const double price = products.first().salePrice.number();
        // Either both values are infinite or neither is; for infinities, the sign is then compared
        // with signbit.
        QCOMPARE(std::isinf(price), std::isinf(expected));
        if (std::isinf(expected))
            QCOMPARE(std::signbit(price), std::signbit(expected));
        else
            QCOMPARE(price, expected);
        // The neighbouring field still parses normally, so one bad number does not disturb the
        // others.
        QCOMPARE(products.first().purchasePrice.number(), 2.5);
        // The money text shows no amount for a price that is not a number.
        if (std::isinf(expected)) QCOMPARE(money::formatGuarded(price), QStringLiteral("R$ 0,00"));
    }
};

// A GUI-less main, so the tests run without a windowing system.
QTEST_GUILESS_MAIN(TestHostileReplies)
#include "tst_hostile_replies.moc"
