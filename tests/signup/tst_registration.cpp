// The two sign-up requests and the sign-up state: what goes out, what each
// answer becomes, and the session that a finished sign-up leaves behind.
#include <QSignalSpy>
#include <QTest>

#include "providers/auth_provider.h"
#include "providers/registration_provider.h"
#include "services/api_service.h"
#include "services/preference_store.h"
#include "services/registration_service.h"
#include "session_fixture.h"

namespace {

// The same endpoint names the fake backend routes on.
const QString kStep1 = QStringLiteral("register_step1.php");
const QString kStep2 = QStringLiteral("register_step2.php");

// The token is raw JSON, so a string needs its quotes and "null" gives a reply without a usable
// token.
FakeReply step1Accepted(const QByteArray& token = "\"sess-1\"") {
    return FakeReply::json(200, "{\"success\":true,\"session_token\":" + token + "}");
}

// The user is raw JSON so a test can pass a user missing fields.
FakeReply step2Accepted(const QByteArray& user = SessionFixture::userJson()) {
    return FakeReply::json(
        201, "{\"success\":true,\"data\":{\"user\":" + user + ",\"token\":\"login-tok\"}}");
}

// Keys go out in insertion order; the password has blanks at both ends to show it is sent
// unchanged.
OrderedJson ownerData() {
    OrderedJson data = OrderedJson::object();
    data.insert("name", "Dona Maria");
    data.insert("email", "dona@loja.com");
    data.insert("password", " s3nha ");
    return data;
}

OrderedJson companyData() {
    OrderedJson data = OrderedJson::object();
    data.insert("company_name", "Mercadinho Ltda");
    data.insert("trade_name", "Mercadinho");
    return data;
}

// Collects console lines while alive.
class ConsoleCapture {
public:
    // The handler is a capture-less lambda so it converts to a plain function pointer, which is
    // why the lines live in a static list cleared on construction.
    ConsoleCapture() {
        s_lines.clear();
        m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&,
                                               const QString& line) { s_lines.append(line); });
    }
    // Restores whatever handler was installed before, ending the capture.
    ~ConsoleCapture() { qInstallMessageHandler(m_previous); }
    const QStringList& lines() const { return s_lines; }

private:
    // One list shared by every instance, so two captures alive at once would share and clear the
    // same lines.
    static inline QStringList s_lines;
    QtMessageHandler m_previous;
};

}  // namespace

class TestRegistration : public QObject {
    Q_OBJECT
private slots:
    // Step 1 through the service alone: body, headers, and no login token.
    void step1SendsTheGivenMapWithItsOwnHeaders() {
        SessionFixture f;
        f.backend.on("POST", kStep1, step1Accepted());
        // A login token in the backend client must not ride along.
        ApiService::setAuthToken(QStringLiteral("other-login"));
        RegistrationService service;
        // The reply is the parsed JSON object of the answer.
        const OrderedJson reply = awaitTask(service.saveStep1(ownerData()));
        QCOMPARE(reply.value(u"session_token").toString(), QStringLiteral("sess-1"));

        // Exactly one request, so no retry happened.
        QCOMPARE(f.backend.requests().size(), 1);
        const RecordedRequest sent = f.backend.last();
        QCOMPARE(sent.path, QStringLiteral("/backend/api/register_step1.php"));
        // The map is sent as given, in its own order, with the password untrimmed.
        QCOMPARE(sent.body, QByteArray("{\"name\":\"Dona Maria\",\"email\":\"dona@loja.com\","
                                       "\"password\":\" s3nha \"}"));
        QCOMPARE(sent.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(sent.header("Accept"), QByteArray("application/json"));
        QVERIFY(!sent.hasHeader("Authorization"));
    }

    // The session token leads the body even when there are no company fields.
    void step2BodyStartsWithTheSessionToken() {
        QCOMPARE(
            RegistrationService::step2Body(QStringLiteral("t"), OrderedJson::object()).toJson(),
            QByteArray("{\"session_token\":\"t\"}"));
        SessionFixture f;
        f.backend.on("POST", kStep2, step2Accepted());
        ApiService::setAuthToken(QStringLiteral("other-login"));
        RegistrationService service;
        awaitTask(service.completeRegistration(QStringLiteral("sess-9"), companyData()));
        const RecordedRequest sent = f.backend.last();
        QCOMPARE(sent.path, QStringLiteral("/backend/api/register_step2.php"));
        // The token comes first, then the company fields in their insertion order.
        QCOMPARE(sent.body,
                 QByteArray("{\"session_token\":\"sess-9\",\"company_name\":\"Mercadinho "
                            "Ltda\",\"trade_name\":\"Mercadinho\"}"));
        QVERIFY(!sent.hasHeader("Authorization"));
    }

    // Every answer of either step, as the sign-up pages read it.
    void outcomes_data() {
        QTest::addColumn<int>("step");
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("error");  // a trailing "*" matches a prefix

        QTest::newRow("1: accepted") << 1 << step1Accepted() << true << QString();
        // Step 1 takes 201 the same as 200.
        QTest::newRow("1: 201 like 200")
            << 1 << FakeReply::json(201, "{\"success\":true,\"session_token\":\"s\"}") << true
            << QString();
        // A null token still counts as accepted; the later step-2 tests show the consequence.
        QTest::newRow("1: accepted without a token")
            << 1 << step1Accepted("null") << true << QString();
        QTest::newRow("1: refused with message")
            << 1 << FakeReply::json(200, "{\"success\":false,\"message\":\"Email já cadastrado\"}")
            << false << "Email já cadastrado";
        QTest::newRow("1: refused without message")
            << 1 << FakeReply::json(200, "{\"success\":false}") << false << "Erro ao salvar dados";
        // Success must be the boolean true: the string "true" and the number 1 are both refused.
        QTest::newRow("1: success as text") << 1 << FakeReply::json(200, "{\"success\":\"true\"}")
                                            << false << "Erro ao salvar dados";
        QTest::newRow("1: success as 1")
            << 1 << FakeReply::json(200, "{\"success\":1,\"session_token\":\"s\"}") << false
            << "Erro ao salvar dados";
        // A token that is not text ends up as a connection error whose text starts with
        // "TypeError: ".
        QTest::newRow("1: token not text")
            << 1 << FakeReply::json(200, "{\"success\":true,\"session_token\":5}") << false
            << "Erro de conexão: TypeError: *";
        // Text before the JSON makes the whole reply unparseable.
        QTest::newRow("1: warning before the JSON")
            << 1
            << FakeReply::raw(200, "<b>Warning</b>: x\n{\"success\":true,\"session_token\":\"s\"}",
                              "text/html")
            << false << "Erro ao processar resposta do servidor";
        QTest::newRow("1: a list") << 1 << FakeReply::json(200, "[1,2]") << false
                                   << "Erro ao processar resposta do servidor";
        // An error status shows the backend's message, never the raw body.
        QTest::newRow("1: 409 with a message")
            << 1 << FakeReply::json(409, "{\"success\":false,\"message\":\"Email já cadastrado\"}")
            << false << "Email já cadastrado";
        // Without a message an error status shows only its code, never the extra fields of the
        // body.
        QTest::newRow("1: 409 without a message")
            << 1 << FakeReply::json(409, "{\"success\":false,\"detail\":\"x@y.com\"}") << false
            << "Erro no servidor: 409";
        QTest::newRow("1: 500 with markup")
            << 1 << FakeReply::raw(500, "<html><b>Fatal</b> /var/www/x.php</html>", "text/html")
            << false << "Erro no servidor: 500";
        // A dropped connection gives the "Erro de conexão: " prefix followed by the underlying
        // error.
        QTest::newRow("1: connection dropped")
            << 1 << FakeReply::closeConnection() << false << "Erro de conexão: *";

        QTest::newRow("2: accepted (201)") << 2 << step2Accepted() << true << QString();
        QTest::newRow("2: 200 like 201")
            << 2
            << FakeReply::json(200, "{\"success\":true,\"data\":{\"user\":" +
                                        SessionFixture::userJson() + ",\"token\":\"t\"}}")
            << true << QString();
        QTest::newRow("2: refused with message")
            << 2 << FakeReply::json(200, "{\"success\":false,\"message\":\"CNPJ já cadastrado\"}")
            << false << "CNPJ já cadastrado";
        // Step 2 needs a data object; its absence gives the step-2 fallback message.
        QTest::newRow("2: success without data") << 2 << FakeReply::json(200, "{\"success\":true}")
                                                 << false << "Erro ao finalizar cadastro";
        QTest::newRow("2: success as 1") << 2 << FakeReply::json(200, "{\"success\":1,\"data\":{}}")
                                         << false << "Erro ao finalizar cadastro";
        // A missing token or user is reported as a TypeError naming the key.
        QTest::newRow("2: no token")
            << 2
            << FakeReply::json(
                   200, "{\"success\":true,\"data\":{\"user\":" + SessionFixture::userJson() + "}}")
            << false << "Erro de conexão: TypeError: \"token\"*";
        QTest::newRow("2: no user")
            << 2 << FakeReply::json(200, "{\"success\":true,\"data\":{\"token\":\"t\"}}") << false
            << "Erro de conexão: TypeError: \"user\"*";
        // A user without an id passes parsing but fails when it is stored.
        QTest::newRow("2: user without id cannot be stored")
            << 2 << step2Accepted("{\"name\":\"A\",\"email\":\"a@b.com\",\"user_type\":\"owner\"}")
            << false << "Erro de conexão: Exception: *";
        QTest::newRow("2: 409 with a message")
            << 2 << FakeReply::json(409, "{\"success\":false,\"message\":\"Sessão expirada\"}")
            << false << "Sessão expirada";
        QTest::newRow("2: 502 without JSON")
            << 2 << FakeReply::raw(502, "Bad Gateway", "text/plain") << false
            << "Erro no servidor: 502";
        // A 200 with non-JSON text is a parse failure, not a success.
        QTest::newRow("2: not JSON") << 2 << FakeReply::raw(200, "ok", "text/plain") << false
                                     << "Erro ao processar resposta do servidor";
    }
    void outcomes() {
        QFETCH(int, step);
        QFETCH(FakeReply, reply);
        QFETCH(bool, accepted);
        QFETCH(QString, error);
        SessionFixture f;
        AuthProvider auth;
        RegistrationProvider model;
        // For step-2 rows step 1 is always accepted, so only the step-2 reply is under test; for
        // step-1 rows the step-2 route is never reached.
        f.backend.on("POST", kStep1, step == 1 ? reply : step1Accepted());
        f.backend.on("POST", kStep2, reply);

        bool result = awaitTask(model.saveStep1Data(ownerData()));
        if (step == 2) {
            QVERIFY(result);
            result = awaitTask(model.completeRegistration(companyData(), &auth));
        }
        QCOMPARE(result, accepted);
        // Loading is off again after every outcome.
        QVERIFY(!model.isLoading());
        if (accepted) {
            QVERIFY(!model.error());
        } else {
            QVERIFY(model.error());
            // A trailing star means only the text before it must open the error.
            if (error.endsWith(QLatin1Char('*')))
                QVERIFY2(model.error()->startsWith(error.chopped(1)), qPrintable(*model.error()));
            else
                QCOMPARE(*model.error(), error);
        }
        if (step == 2) {
            // Only a finished sign-up signs in; a failed one keeps the token for a retry.
            QCOMPARE(auth.user().has_value(), accepted);
            // The login token reaches the API client only on success.
            QCOMPARE(ApiService::authToken().has_value(), accepted);
            // The token is written to the credentials store only on success.
            QCOMPARE(f.credentials->entries.contains(QStringLiteral("auth_token")), accepted);
            // Success spends the session token; a failure keeps it.
            QCOMPARE(model.sessionToken().has_value(), !accepted);
        }
    }

    // A 200 ms timeout against a backend that never answers.
    void timeOutIsAConnectionFailure() {
        SessionFixture f;
        f.backend.on("POST", kStep1, FakeReply::neverAnswer());
        RegistrationProvider model(
            std::make_unique<RegistrationService>(std::chrono::milliseconds(200)));
        QVERIFY(!awaitTask(model.saveStep1Data(ownerData())));
        QVERIFY2(model.error()->startsWith(
                     QStringLiteral("Erro de conexão: sem resposta do servidor em")),
                 qPrintable(*model.error()));
        // A timeout is not retried.
        QCOMPARE(f.backend.count("POST", kStep1), 1);  // no second attempt
    }

    // Step 1 accepted with a null token leaves no session for step 2.
    void step2WithoutASessionSendsNothing() {
        SessionFixture f;
        f.backend.on("POST", kStep1, step1Accepted("null"));
        f.backend.on("POST", kStep2, step2Accepted());
        AuthProvider auth;
        RegistrationProvider model;
        QVERIFY(awaitTask(model.saveStep1Data(ownerData())));
        QVERIFY(!model.sessionToken());
        // The spy starts after step 1, so it sees only what completeRegistration emits.
        QSignalSpy changes(&model, &RegistrationProvider::changed);
        QVERIFY(!awaitTask(model.completeRegistration(companyData(), &auth)));
        QCOMPARE(*model.error(), QStringLiteral("Sessão inválida. Reinicie o cadastro."));
        QCOMPARE(changes.size(), 1);  // the error only; loading never turned on
        // The failure happens before any request.
        QCOMPARE(f.backend.count("POST", kStep2), 0);
    }

    void finishedSignUpSignsInAndUsesTheTokenOnce() {
        SessionFixture f;
        f.backend.on("POST", kStep1, step1Accepted());
        // The first step 2 gets a 500 and the retry is accepted.
        f.backend.on("POST", kStep2, QList<FakeReply>{FakeReply::json(500, "{}"), step2Accepted()});
        AuthProvider auth;
        QSignalSpy authChanges(&auth, &AuthProvider::changed);
        RegistrationProvider model;
        QVERIFY(awaitTask(model.saveStep1Data(ownerData())));

        // A failed step 2 can be sent again with the same token.
        QVERIFY(!awaitTask(model.completeRegistration(companyData(), &auth)));
        QCOMPARE(*model.error(), QStringLiteral("Erro no servidor: 500"));
        QVERIFY(awaitTask(model.completeRegistration(companyData(), &auth)));
        // Request 0 is step 1; requests 1 and 2 are the two step-2 attempts, both sent with
        // "sess-1".
        QCOMPARE(f.backend.requests().at(1).jsonBody().value("session_token").toString(),
                 QStringLiteral("sess-1"));
        QCOMPARE(f.backend.requests().at(2).jsonBody().value("session_token").toString(),
                 QStringLiteral("sess-1"));

        QVERIFY(!model.error());
        QCOMPARE(auth.user()->name, QStringLiteral("Dona Maria"));
        // Only that the auth state changed is pinned, not how many times.
        QVERIFY(authChanges.size() >= 1);
        QCOMPARE(ApiService::authToken(), std::optional<QString>(QStringLiteral("login-tok")));
        QCOMPARE(f.credentials->entries.value(QStringLiteral("auth_token")),
                 QStringLiteral("login-tok"));
        // The store records the user id and the logged-in flag.
        QCOMPARE(f.store().getInt(QStringLiteral("user_id")), std::optional<qint64>(7));
        QCOMPARE(f.store().getBool(QStringLiteral("is_logged_in")), std::optional<bool>(true));

        // The sign-up session is spent.
        QVERIFY(!awaitTask(model.completeRegistration(companyData(), &auth)));
        // The token was cleared by the success, so the third attempt fails locally.
        QCOMPARE(*model.error(), QStringLiteral("Sessão inválida. Reinicie o cadastro."));
        // Still two step-2 requests: the third attempt sent nothing.
        QCOMPARE(f.backend.count("POST", kStep2), 2);
    }

    void aNewStep1ReplacesTheTokenAndClearsTheError() {
        SessionFixture f;
        // Replies in order: accepted with "old", refused, accepted with "new".
        f.backend.on(
            "POST", kStep1,
            QList<FakeReply>{step1Accepted("\"old\""), FakeReply::json(200, "{\"success\":false}"),
                             step1Accepted("\"new\"")});
        RegistrationProvider model;
        QVERIFY(awaitTask(model.saveStep1Data(ownerData())));
        QVERIFY(!awaitTask(model.saveStep1Data(ownerData())));
        // A refused step 1 keeps the previous token and sets an error.
        QCOMPARE(model.sessionToken(), std::optional<QString>(QStringLiteral("old")));
        QVERIFY(model.error());

        // Listeners never see the old error while the next request runs.
        QList<std::pair<bool, bool>> seen;  // (loading, error shown)
        // Records loading and whether an error shows at each change signal.
        connect(&model, &RegistrationProvider::changed, this, [&] {
            seen.append({model.isLoading(), model.error().has_value()});
        });
        QVERIFY(awaitTask(model.saveStep1Data(ownerData())));
        // Exactly two signals: loading on with the error already cleared, then loading off.
        QCOMPARE(seen, (QList<std::pair<bool, bool>>{{true, false}, {false, false}}));
        QCOMPARE(model.sessionToken(), std::optional<QString>(QStringLiteral("new")));
    }

    void consoleHoldsNoBodiesOrCompanyData() {
        SessionFixture f;
        // The 409 carries a detail that must not reach the log, and the retry gives a token that
        // must not either.
        f.backend.on(
            "POST", kStep1,
            QList<FakeReply>{
                FakeReply::json(409, "{\"success\":false,\"detail\":\"cpf 123.456.789-00\"}"),
                step1Accepted("\"sess-secret\"")});
        f.backend.on("POST", kStep2, step2Accepted());
        AuthProvider auth;
        RegistrationProvider model;
        // The capture starts after setup, so it holds only lines from the requests.
        ConsoleCapture console;
        awaitTask(model.saveStep1Data(ownerData()));
        awaitTask(model.saveStep1Data(ownerData()));
        QVERIFY(awaitTask(model.completeRegistration(companyData(), &auth)));
        // At least one line must be logged, or the loop below would prove nothing.
        QVERIFY(!console.lines().isEmpty());
        for (const QString& line : console.lines()) {
            // None of the body values, tokens, company name or owner name may appear in any logged
            // line.
            for (const char* secret :
                 {"123.456.789", "s3nha", "sess-secret", "login-tok", "Mercadinho", "Dona Maria"})
                QVERIFY2(!line.contains(QLatin1String(secret)), qPrintable(line));
        }
    }
};

// QTEST_GUILESS_MAIN runs the slots under a core application with no widgets.
QTEST_GUILESS_MAIN(TestRegistration)
#include "tst_registration.moc"
