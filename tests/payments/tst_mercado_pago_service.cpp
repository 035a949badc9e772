// The payment provider's client against a fake provider: the exact requests,
// what it makes of each reply, and what never reaches the log.
#include <QRegularExpression>
#include <QTest>

#include "await_task.h"
#include "fake_backend.h"
#include "services/app_config.h"
#include "services/mercado_pago_service.h"
#include "services/pix_payment_session.h"

namespace {

// JSON written with single quotes, for readable expectations.
QByteArray jq(const char* text) {
    // Swaps every single quote for a double quote, so jq("{'a':'b'}") yields {"a":"b"}. A value
    // that itself needs an apostrophe cannot be written this way.
    return QByteArray(text).replace('\'', '"');
}

// The access token set before every test. Cleanup scans each captured log line for this exact
// text, so a distinctive value keeps that check from matching by chance.
const QString kToken = QStringLiteral("APP_USR-secret-token-4242");

// Where captureLog appends. It is null between cleanup and the next init, so messages logged then
// are dropped instead of written into a list that no test owns.
QStringList* capturedLog = nullptr;
// Records only the message text and ignores type and context, so the token check sees every
// message whatever its level.
void captureLog(QtMsgType, const QMessageLogContext&, const QString& message) {
    if (capturedLog) capturedLog->append(message);
}

// Builds a payer holding only an email field. With "" it gives the case where the field exists but
// is empty.
OrderedJson payer(const char* email) {
    OrderedJson p = OrderedJson::object();
    p.insert("email", email);
    return p;
}

// Builds a provider payment record by splicing raw bytes. amount and id go in unquoted, so passing
// "\"25.50\"" makes the amount a JSON string, and id stays numeric. The defaults (25.5, sale "77",
// id 123456) match Money::fromCents(2550) and the "77" reference used throughout.
QByteArray paymentReply(const QByteArray& status, const QByteArray& amount = "25.5",
                        const QByteArray& reference = "77", const QByteArray& id = "123456") {
    return "{\"id\":" + id + ",\"status\":\"" + status + "\",\"transaction_amount\":" + amount +
           ",\"external_reference\":\"" + reference +
           "\",\"point_of_interaction\":{\"transaction_data\":{\"qr_code\":\"00020126PIXCODE\"}}}";
}

}  // namespace

// Registers the optional payer and FakeReply as metatypes, which QTest data columns need before
// these types can be used as row values.
Q_DECLARE_METATYPE(std::optional<OrderedJson>)
Q_DECLARE_METATYPE(FakeReply)

class TestMercadoPagoService : public QObject {
    Q_OBJECT

    FakeBackend* m_provider = nullptr;
    // Every message logged while a test runs, filled by captureLog through capturedLog.
    QStringList m_log;
    // The handler active before init, restored in cleanup so capture never outlives a test.
    QtMessageHandler m_previousHandler = nullptr;

private slots:
    // Runs before each test function and each data row. It gives each one a fresh fake provider
    // and settings pointing the payment API at it. The provider must exist before its baseUrl is
    // read.
    void init() {
        m_provider = new FakeBackend(this);
        AppConfig::setApiRoot(QStringLiteral("https://loja.example.com.br/backend/api"));
        AppConfig::setSiteRoot(QStringLiteral("https://loja.example.com.br"));
        // The payment root ends in "/mp/", which is why every expected request path below starts
        // with /mp/.
        AppConfig::setPaymentApiRoot(m_provider->baseUrl() + QStringLiteral("/mp/"));
        AppConfig::setPaymentAccessToken(kToken);
        AppConfig::setPixNotificationUrl(
            QStringLiteral("https://loja.example.com.br/mercadopago/webhook"));
        m_log.clear();
        capturedLog = &m_log;
        // Installed last, after the settings, so capture covers only the test body.
        m_previousHandler = qInstallMessageHandler(captureLog);
    }
    void cleanup() {
        // Restores the old handler and clears capturedLog before scanning, so nothing is appended
        // to m_log while it is being iterated.
        qInstallMessageHandler(m_previousHandler);
        capturedLog = nullptr;
        // No line of any test carries the token.
        for (const QString& line : std::as_const(m_log))
            QVERIFY2(!line.contains(kToken), qPrintable(line));
        // Deleted here although parented to the test object, so one test's fake never lingers
        // until the test object itself is destroyed.
        delete m_provider;
    }

    // Four payer cases. Only a non-empty email adds a payer object, appended after binary_mode. A
    // missing payer, an empty email and an empty object all leave it out.
    void preferenceBody_data() {
        QTest::addColumn<std::optional<OrderedJson>>("payer");
        QTest::addColumn<QByteArray>("payerPart");
        QTest::newRow("no payer") << std::optional<OrderedJson>() << QByteArray();
        QTest::newRow("payer with an empty e-mail")
            << std::optional<OrderedJson>(payer("")) << QByteArray();
        QTest::newRow("empty payer")
            << std::optional<OrderedJson>(OrderedJson::object()) << QByteArray();
        QTest::newRow("payer with e-mail")
            << std::optional<OrderedJson>(payer("ana@cliente.com"))
            << QByteArray(",\"payer\":{\"email\":\"ana@cliente.com\"}");
    }
    void preferenceBody() {
        QFETCH(std::optional<OrderedJson>, payer);
        QFETCH(QByteArray, payerPart);
        // Stubs the preference endpoint with a 201 whose init_point the call must hand back.
        m_provider->on(
            "POST", "/mp/checkout/preferences",
            FakeReply::json(
                201, jq("{'id':'pref-1','init_point':'https://mp.example/checkout/pref-1'}")));
        MercadoPagoService service;
        const auto reply = awaitTask(
            service.createPaymentPreference("Venda #77", "77", payer, Money::fromCents(2550)));
        QVERIFY(reply);
        QCOMPARE(reply->value(u"init_point").toString(),
                 QStringLiteral("https://mp.example/checkout/pref-1"));
        const RecordedRequest request = m_provider->last();
        QCOMPARE(request.path, QStringLiteral("/mp/checkout/preferences"));
        QCOMPARE(request.header("Authorization"), "Bearer " + kToken.toUtf8());
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        // Exact byte comparison, so key order, number format and the absence of spaces all count.
        // notification_url is built on the API root, not on the PIX notification URL set in init.
        // back_urls are built on the site root.
        QCOMPARE(
            request.body,
            jq("{'items':[{'id':'77','title':'Venda #77','description':'Venda "
               "#77','category_id':'services',"
               "'quantity':1,'unit_price':25.5,'currency_id':'BRL'}],'external_reference':'77',"
               "'back_urls':{'success':'https://loja.example.com.br/success','failure':'https://"
               "loja.example.com.br/failure',"
               "'pending':'https://loja.example.com.br/pending'},'auto_return':'approved',"
               "'statement_descriptor':'QUORVEL','notification_url':'https://loja.example.com.br/"
               "backend/api/mercadopago_webhook.php',"
               "'payment_methods':{'installments':12,'default_installments':1},'binary_mode':"
               "true") +
                payerPart + "}");
    }

    // Two PIX payments in a row: the first has an empty payer email, the second a real one. This
    // yields two requests whose idempotency keys can be compared.
    void pixPaymentRequest() {
        m_provider->on("POST", "/mp/v1/payments", FakeReply::json(201, paymentReply("pending")));
        MercadoPagoService service;
        // Unlike the preference, an empty email still yields payer {'email':''} in the body, as
        // a.body shows.
        const auto first = awaitTask(service.createPixPayment("Venda #77 - Parcial (Mercado Pago)",
                                                              "", "77", Money::fromCents(2550)));
        QVERIFY(first);
        // The reply's id is a JSON number, yet paymentIdOf returns the text "123456". pixCodeOf
        // reads point_of_interaction.transaction_data.qr_code.
        QCOMPARE(MercadoPagoService::paymentIdOf(*first), QStringLiteral("123456"));
        QCOMPARE(MercadoPagoService::pixCodeOf(*first), QStringLiteral("00020126PIXCODE"));
        awaitTask(
            service.createPixPayment("Venda #77", "ana@cliente.com", "77", Money::fromCents(2550)));
        // requests() lists calls in arrival order, so index 0 is the payment with the empty email.
        const RecordedRequest a = m_provider->requests().at(0);
        const RecordedRequest b = m_provider->requests().at(1);
        QCOMPARE(a.body,
                 jq("{'transaction_amount':25.5,'description':'Venda #77 - Parcial (Mercado Pago)',"
                    "'payment_method_id':'pix','payer':{'email':''},'external_reference':'77',"
                    "'notification_url':'https://loja.example.com.br/mercadopago/webhook'}"));
        QCOMPARE(a.header("Authorization"), "Bearer " + kToken.toUtf8());
        // A fresh random key per payment: two payments in one millisecond never share one.
        static const QRegularExpression uuid(QStringLiteral(
            "^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
        // Accepts only a lowercase version-4 UUID: the third group starts with 4 and the fourth
        // with 8, 9, a or b.
        QVERIFY2(uuid.match(QString::fromLatin1(a.header("X-Idempotency-Key"))).hasMatch(),
                 a.header("X-Idempotency-Key"));
        QVERIFY(a.header("X-Idempotency-Key") != b.header("X-Idempotency-Key"));
    }

    // A status read is a bare GET. It must carry the token but neither a body content type nor an
    // idempotency key.
    void statusRequest() {
        m_provider->on("GET", "/mp/v1/payments/123456",
                       FakeReply::json(200, paymentReply("approved")));
        MercadoPagoService service;
        const auto reply = awaitTask(service.getPaymentStatus("123456"));
        QVERIFY(reply);
        QCOMPARE(reply->value(u"status").toString(), QStringLiteral("approved"));
        const RecordedRequest request = m_provider->last();
        QCOMPARE(request.method, QByteArray("GET"));
        QVERIFY(!request.hasHeader("Content-Type"));
        QVERIFY(!request.hasHeader("X-Idempotency-Key"));
        QCOMPARE(request.header("Authorization"), "Bearer " + kToken.toUtf8());
    }

    // Every failure is none, never a throw.
    void failuresAnswerNone_data() {
        // method picks which call runs. Both routes get the same reply, so each row can feed
        // either call.
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<FakeReply>("reply");
        // Even a well-formed approved record fails when the status code is 201: a status read
        // takes only 200.
        QTest::newRow("status: 201 is not 200")
            << QByteArray("GET") << FakeReply::json(201, paymentReply("approved"));
        QTest::newRow("status: 404")
            << QByteArray("GET") << FakeReply::json(404, jq("{'message':'not found'}"));
        QTest::newRow("status: list body") << QByteArray("GET") << FakeReply::json(200, "[1,2]");
        QTest::newRow("status: not JSON")
            << QByteArray("GET") << FakeReply::raw(200, "<html>", "text/html");
        QTest::newRow("status: cut body")
            << QByteArray("GET") << FakeReply::cutBody(200, paymentReply("approved"));
        QTest::newRow("status: connection closed")
            << QByteArray("GET") << FakeReply::closeConnection();
        // The no-answer rows end only because of the 300 ms timeout given to the service below.
        QTest::newRow("status: no answer") << QByteArray("GET") << FakeReply::neverAnswer();
        QTest::newRow("pix: 500") << QByteArray("POST")
                                  << FakeReply::json(500, jq("{'message':'internal'}"));
        QTest::newRow("pix: 400") << QByteArray("POST")
                                  << FakeReply::json(400, jq("{'message':'bad'}"));
        QTest::newRow("pix: no answer") << QByteArray("POST") << FakeReply::neverAnswer();
        // A JSON number, like the list above, parses but is not an object, so it also answers
        // none.
        QTest::newRow("pix: number body") << QByteArray("POST") << FakeReply::json(201, "42");
    }
    void failuresAnswerNone() {
        QFETCH(QByteArray, method);
        QFETCH(FakeReply, reply);
        m_provider->on("GET", "/mp/v1/payments/9", reply);
        m_provider->on("POST", "/mp/v1/payments", reply);
        // A short timeout keeps the no-answer rows quick. The default is a minute.
        MercadoPagoService service(std::chrono::milliseconds(300));
        const auto result =
            method == "GET"
                ? awaitTask(service.getPaymentStatus("9"))
                : awaitTask(service.createPixPayment("Venda #9", "", "9", Money::fromCents(1000)));
        QVERIFY(!result);
        // One attempt (the network layer itself may resend a GET whose connection dropped).
        if (method == "POST") QCOMPARE(m_provider->requests().size(), 1);
    }

    void waitsOneMinuteByDefault() {
        // The production wait: a provider request never hangs for ever.
        QCOMPARE(MercadoPagoService().timeout(), std::chrono::milliseconds(60000));
    }

    // Either fault alone blocks every request. The second row keeps init's payment root and only
    // blanks the token.
    void refusesUnsafeSettings_data() {
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("token");
        QTest::newRow("plain http to another machine") << "http://api.mercadopago.com" << kToken;
        QTest::newRow("no token") << "" << QString();
    }
    void refusesUnsafeSettings() {
        QFETCH(QString, root);
        QFETCH(QString, token);
        // An empty root keeps the fake provider's root from init, so that row tests the missing
        // token alone.
        if (!root.isEmpty()) AppConfig::setPaymentApiRoot(root);
        AppConfig::setPaymentAccessToken(token);
        MercadoPagoService service;
        QVERIFY(!awaitTask(service.getPaymentStatus("1")));
        QVERIFY(!awaitTask(service.createPixPayment("Venda #1", "", "1", Money::fromCents(100))));
        // Both calls are refused before sending: the fake records no request at all.
        QCOMPARE(m_provider->requests().size(), 0);
    }

    // Ids that climb the path, add a query or are empty are refused before any request. This means
    // an id can never turn the GET into a call on another endpoint, such as preferences.
    void paymentIdNeverReshapesTheAddress() {
        MercadoPagoService service;
        QVERIFY(!awaitTask(service.getPaymentStatus("../../checkout/preferences")));
        QVERIFY(!awaitTask(service.getPaymentStatus("1?x=2")));
        QVERIFY(!awaitTask(service.getPaymentStatus("")));
        QCOMPARE(m_provider->requests().size(), 0);
    }

    // Approval needs three things at once: status approved, an amount equal to the share and an
    // external_reference equal to the sale.
    void approvalMatchesShareAndSale_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("approved");
        QTest::newRow("approved, same amount and sale") << paymentReply("approved") << true;
        // The text "25.50" counts as 2550 cents, whereas the number 25.49 falls one cent short.
        QTest::newRow("amount as text") << paymentReply("approved", "\"25.50\"") << true;
        QTest::newRow("pending") << paymentReply("pending") << false;
        QTest::newRow("another amount") << paymentReply("approved", "25.49") << false;
        QTest::newRow("another sale") << paymentReply("approved", "25.5", "78") << false;
        // With no amount the payment fails even though the status and sale match.
        QTest::newRow("no amount")
            << jq("{'status':'approved','external_reference':'77'}") << false;
    }
    void approvalMatchesShareAndSale() {
        QFETCH(QByteArray, reply);
        QFETCH(bool, approved);
        // isApprovedFor is static and only inspects a parsed record, so no provider route is
        // needed.
        QCOMPARE(MercadoPagoService::isApprovedFor(OrderedJson::parse(reply),
                                                   Money::fromCents(2550), "77"),
                 approved);
    }

    // The session behind the provider page: the status of a PIX is read
    // before it is forgotten, and only a matching approval counts.
    void pixSessionChecksBeforeForgetting() {
        // One POST reply, then three GET replies served in order: pending, approved for 25.4, and
        // approved for 25.5.
        m_provider->on("POST", "/mp/v1/payments", FakeReply::json(201, paymentReply("pending")));
        m_provider->on("GET", "/mp/v1/payments/123456",
                       QList<FakeReply>{FakeReply::json(200, paymentReply("pending")),
                                        FakeReply::json(200, paymentReply("approved", "25.4")),
                                        FakeReply::json(200, paymentReply("approved"))});
        MercadoPagoService service;
        PixPaymentSession session(service, "Venda #77", "ana@cliente.com", "77",
                                  Money::fromCents(2550));
        // create posts the payment, and each check then uses up one queued reply.
        QCOMPARE(awaitTask(session.create()), PixPaymentSession::Created::Ok);
        QCOMPARE(awaitTask(session.check()).status, PixPaymentSession::Status::Pending);
        // Approved, but for 25.40 against a share of 25.50, so it reads as a mismatch rather than
        // approved.
        QCOMPARE(awaitTask(session.check()).status, PixPaymentSession::Status::Mismatch);
        // forget reads the status once more and gets the third reply, a matching approval. That is
        // why the count is 3 and approvedPaymentId is set while the session drops its payment.
        QVERIFY(awaitTask(session.forget()));
        QCOMPARE(session.approvedPaymentId(), QStringLiteral("123456"));
        QVERIFY(!session.hasPayment());
        QCOMPARE(m_provider->count("GET", "/mp/v1/payments/123456"), 3);
    }

    // A code already shown for this share whose status cannot be read may
    // have been paid: no second code is made on a guess, however often the
    // seller asks; once it reads as open, it is shown again.
    void earlierPixUnreadMakesNoSecondCode_data() {
        // Each row is a read the session cannot trust: an error, a dropped connection, non-JSON,
        // or a record for id 999 instead of the earlier 123456.
        QTest::addColumn<FakeReply>("read");
        QTest::newRow("server error") << FakeReply::json(500, jq("{'message':'erro'}"));
        QTest::newRow("connection cut") << FakeReply::closeConnection();
        QTest::newRow("not JSON") << FakeReply::json(200, "<html>");
        QTest::newRow("another payment's record")
            << FakeReply::json(200, paymentReply("pending", "25.5", "77", "999"));
    }
    void earlierPixUnreadMakesNoSecondCode() {
        QFETCH(FakeReply, read);
        m_provider->on("POST", "/mp/v1/payments", FakeReply::json(201, paymentReply("pending")));
        m_provider->on("GET", "/mp/v1/payments/123456", read);
        MercadoPagoService service;
        PixPaymentSession session(service, "Venda #77", "ana@cliente.com", "77",
                                  Money::fromCents(2550));
        // Seeds an earlier payment and code, as if a code had already been shown for this share.
        session.setEarlier({{QStringLiteral("123456"), QStringLiteral("00020126PIXCODE")}});
        // create reads the earlier payment first. An untrustworthy read fails without posting a
        // new payment.
        QCOMPARE(awaitTask(session.create()), PixPaymentSession::Created::Failed);
        QVERIFY(!session.hasPayment());
        // Asking again fails the same way, which is why the POST count is still zero.
        QCOMPARE(awaitTask(session.create()), PixPaymentSession::Created::Failed);
        QCOMPARE(m_provider->count("POST", "/mp/v1/payments"), 0);
        // replace swaps the GET reply. Once the earlier payment reads as pending, create reuses
        // its id and code and still posts nothing.
        m_provider->replace("GET", "/mp/v1/payments/123456",
                            FakeReply::json(200, paymentReply("pending")));
        QCOMPARE(awaitTask(session.create()), PixPaymentSession::Created::Ok);
        QCOMPARE(session.paymentId(), QStringLiteral("123456"));
        QCOMPARE(session.pixCode(), QStringLiteral("00020126PIXCODE"));
        QCOMPARE(m_provider->count("POST", "/mp/v1/payments"), 0);
    }

    void pixSessionWithoutCode() {
        // A created payment without point_of_interaction makes create answer NoCode, with an empty
        // pixCode.
        m_provider->on("POST", "/mp/v1/payments",
                       FakeReply::json(201, jq("{'id':5,'status':'pending'}")));
        MercadoPagoService service;
        PixPaymentSession session(service, "Venda #5", "", "5", Money::fromCents(1000));
        QCOMPARE(awaitTask(session.create()), PixPaymentSession::Created::NoCode);
        QVERIFY(session.pixCode().isEmpty());
    }
};

// Builds a main around a QCoreApplication, with no GUI, whose event loop the awaited network calls
// run in.
QTEST_GUILESS_MAIN(TestMercadoPagoService)
#include "tst_mercado_pago_service.moc"
