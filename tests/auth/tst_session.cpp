/*
 * Tests the session layer: MultiTenantAuthService's login and its local token-expiry check, plus
 * AuthProvider's restore at start, logout, new-session flag, permissions and company name. A
 * SessionFixture supplies a fake backend, a preference store and a fake credential store whose
 * entries and read count can be inspected, and awaitTask runs an asynchronous task to its result.
 * The tests check what ends up in those stores and in ApiService's global token, because later
 * requests are signed with that token. A cleanup slot clears the test clock after each test, so a
 * fixed "now" never leaks into the next one.
 */
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "providers/auth_provider.h"
#include "services/api_service.h"
#include "services/multi_tenant_auth_service.h"
#include "services/preference_store.h"
#include "session_fixture.h"
#include "utils/date_time.h"

namespace {

// The preference keys that together make up a stored session. Logout must remove each of them and
// leave every other key in place.
const QStringList kSessionKeys{"user_id",    "user_email",   "user_name",          "user_type",
                               "company_id", "company_name", "company_trade_name", "subdomain",
                               "plan_type",  "is_logged_in"};

// Builds a successful login reply. The token is spliced in as raw JSON, so a string token must
// bring its own quotes.
FakeReply signedIn(const char* type = "owner", const char* token = "\"tok-1\"") {
    return FakeReply::json(200, "{\"success\":true,\"data\":{\"user\":" +
                                    SessionFixture::userJson(type) + ",\"token\":" + token + "}}");
}

// A validation reply carries the user but no token.
FakeReply validated() {
    return FakeReply::json(
        200, "{\"success\":true,\"data\":{\"user\":" + SessionFixture::userJson() + "}}");
}

}  // namespace

// Each private slot runs as one test, and x_data slots supply rows for the slot x.
class TestSession : public QObject {
    Q_OBJECT
private slots:
    // Runs after every test, including failed ones, and puts the clock back to real time.
    void cleanup() { clock_source::setNowForTesting(std::nullopt); }

    void loginStoresTheSession() {
        SessionFixture f;
        f.backend.on("POST", QStringLiteral("simple_auth.php"), signedIn());
        MultiTenantAuthService service;
        const LoginResult result =
            awaitTask(service.login(QStringLiteral("dona@loja.com"), QStringLiteral("segredo")));
        QVERIFY(result.isSuccess);
        QVERIFY(!result.requiresCompanySelection);
        QCOMPARE(result.user->name, QStringLiteral("Dona Maria"));
        // The user's fields are written to preferences, while the token goes to the credential
        // store and to ApiService.
        QCOMPARE(f.store().getInt(QStringLiteral("user_id")), std::optional<qint64>(7));
        QCOMPARE(f.store().getBool(QStringLiteral("is_logged_in")), std::optional<bool>(true));
        QCOMPARE(f.store().getString(QStringLiteral("company_name")),
                 std::optional<QString>("Mercadinho"));
        // A key the reply lacks is not written as empty. It stays absent.
        QVERIFY(!f.store().contains(QStringLiteral("subdomain")));
        QCOMPARE(f.credentials->entries.value(QStringLiteral("auth_token")),
                 QStringLiteral("tok-1"));
        QCOMPARE(ApiService::authToken(), std::optional<QString>(QStringLiteral("tok-1")));
    }

    // An empty message column means the reply should be read as a company choice. The rows pin
    // that only success true is accepted, so 1 is a refusal. A non-200 status gives a connection
    // error even when the body has a message, and data null is a refusal that shows its message. A
    // success without a token counts as a connection error, and so does a companies value that is
    // not a list.
    void loginOutcomes_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");  // empty: a company choice
        QTest::addColumn<bool>("superAdmin");
        QTest::newRow("company choice")
            << QByteArray(
                   "{\"success\":true,\"data\":{\"requires_company_selection\":true,\"user_type\":"
                   "\"owner\","
                   "\"companies\":[{\"id\":2,\"name\":\"B\"},{\"id\":1,\"name\":\"A\"}]}}")
            << 200 << QString() << false;
        QTest::newRow("company choice of a super administrator")
            << QByteArray(
                   "{\"success\":true,\"data\":{\"requires_company_selection\":true,"
                   "\"user_type\":\"super_admin\",\"companies\":[]}}")
            << 200 << QString() << true;
        QTest::newRow("no token") << QByteArray("{\"success\":true,\"data\":{\"user\":" +
                                                SessionFixture::userJson() + "}}")
                                  << 200 << "Erro de conexão" << false;
        QTest::newRow("refused without message")
            << QByteArray("{\"success\":false}") << 200 << "Erro no login" << false;
        QTest::newRow("refused with message")
            << QByteArray("{\"success\":false,\"message\":\"Senha incorreta\"}") << 200
            << "Senha incorreta" << false;
        QTest::newRow("success as 1 is a refusal")
            << QByteArray("{\"success\":1,\"data\":{}}") << 200 << "Erro no login" << false;
        QTest::newRow("error status")
            << QByteArray("{\"success\":false,\"message\":\"Senha incorreta\"}") << 401
            << "Erro de conexão" << false;
        QTest::newRow("data null is a refusal")
            << QByteArray("{\"success\":true,\"data\":null,\"message\":\"Conta bloqueada\"}") << 200
            << "Conta bloqueada" << false;
        QTest::newRow("companies not a list") << QByteArray(
                                                     "{\"success\":true,\"data\":{\"requires_"
                                                     "company_selection\":true,\"companies\":{}}}")
                                              << 200 << "Erro de conexão" << false;
    }
    void loginOutcomes() {
        QFETCH(QByteArray, reply);
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(bool, superAdmin);
        SessionFixture f;
        f.backend.on("POST", QStringLiteral("simple_auth.php"), FakeReply::json(status, reply));
        MultiTenantAuthService service;
        const LoginResult result =
            awaitTask(service.login(QStringLiteral("a@b.com"), QStringLiteral("x")));
        if (message.isEmpty()) {
            QVERIFY(result.isSuccess);
            QVERIFY(result.requiresCompanySelection);
            QCOMPARE(result.isSuperAdmin, superAdmin);
            // A super administrator's list can be empty, so only the ordinary row checks the
            // companies. They keep reply order, with B first.
            if (!superAdmin) {
                QCOMPARE(result.companies->size(), 2);
                QCOMPARE(result.companies->first().name, QStringLiteral("B"));
            }
        } else {
            QVERIFY(!result.isSuccess);
            QCOMPARE(result.message, std::optional<QString>(message));
        }
        // None of these outcomes stores anything: no preference keys, no credential entries and no
        // global token.
        QVERIFY(f.store().keys().isEmpty());
        QVERIFY(f.credentials->entries.isEmpty());
        QVERIFY(!ApiService::authToken());
    }

    // Preferences that cannot be saved do not undo a sign-in the backend
    // accepted: the session lasts for this run and the user is told once.
    void loginWithUnwritablePreferences() {
        SessionFixture f;
        QTemporaryDir dir;
        // A plain file is created where the preference directory should be, so the path beneath it
        // cannot be created and saving fails.
        QFile blocker(dir.filePath(QStringLiteral("Quorvel")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        PreferenceStore::setInstance(std::make_unique<PreferenceStore>(
            blocker.fileName() + QStringLiteral("/preferences.ini"), f.credentials));
        QStringList notices;
        PreferenceStore::setUnsavedListener([&](const QString& text) { notices.append(text); });
        // The guard removes the listener when the test leaves, because the lambda captures a local
        // list that would otherwise dangle.
        auto forget = qScopeGuard([] { PreferenceStore::setUnsavedListener(nullptr); });
        f.backend.on("POST", QStringLiteral("simple_auth.php"), signedIn());

        MultiTenantAuthService service;
        const LoginResult result =
            awaitTask(service.login(QStringLiteral("dona@loja.com"), QStringLiteral("segredo")));

        QVERIFY(result.isSuccess);
        QCOMPARE(result.user->id, 7);
        QCOMPARE(ApiService::authToken(), std::optional<QString>(QStringLiteral("tok-1")));
        // The session values still read back through the store for this run, even though saving
        // failed.
        QCOMPARE(f.store().getInt(QStringLiteral("user_id")), std::optional<qint64>(7));
        // The user is told exactly once, with the store's fixed notice text.
        QCOMPARE(notices, QStringList{PreferenceStore::unsavedText()});
        // A token stored alone would outlive a session the next start cannot restore.
        QVERIFY(f.credentials->entries.isEmpty());
        QVERIFY(service.isLoggedIn());
    }

    // The restore at start asks the credential store once, not once per step.
    void restoreReadsTheCredentialStoreOnce() {
        SessionFixture f;
        // A token with three days left is stored with the whole session. The read counter covers
        // every credential-store access made during init.
        f.storeSession(SessionFixture::tokenExpiringIn(3 * 86400));
        f.backend.on("POST", QStringLiteral("auth/validate"), validated());
        AuthProvider provider;
        awaitTask(provider.init());
        QVERIFY(provider.user().has_value());
        QCOMPARE(f.credentials->reads, 1);
    }

    // The login page at a fresh start shows no session: reading the system's
    // credential store for it only loads its libraries, and an orphan token
    // (a sign-out that could not reach the store) must not sign requests.
    void startWithoutAUserLeavesTheCredentialStoreAlone_data() {
        QTest::addColumn<bool>("orphanToken");
        QTest::newRow("nothing stored") << false;
        QTest::newRow("token left by a sign-out") << true;
    }
    void startWithoutAUserLeavesTheCredentialStoreAlone() {
        QFETCH(bool, orphanToken);
        SessionFixture f;
        // The orphan token sits in the credential store with no session keys beside it in
        // preferences.
        if (orphanToken)
            f.credentials->entries.insert(QStringLiteral("auth_token"),
                                          SessionFixture::tokenExpiringIn(8 * 86400));
        // ignoreMessage both hides this debug line and requires it. The test fails if the line is
        // never logged.
        QTest::ignoreMessage(QtDebugMsg, "🔑 NENHUM TOKEN ENCONTRADO NO STORAGE");
        AuthProvider provider;
        awaitTask(provider.init());
        QVERIFY(!provider.user().has_value());
        // Zero reads show that the restore decides from preferences alone that nobody is signed
        // in, so the orphan token never reaches ApiService.
        QCOMPARE(f.credentials->reads, 0);
        QVERIFY(!ApiService::authToken().has_value());
    }

    // The rows feed _isTokenExpiredLocally directly. With 240 s left a token counts as expired and
    // with 360 s it does not, so a margin before the real expiry is treated as expired. Tokens
    // whose expiry cannot be read count as not expired: no exp, three dot-separated parts, a
    // payload that is not UTF-8, or exp given as text. The padding rows show that only correctly
    // padded base64 is read, and that mixing the two base64 alphabets is accepted.
    void localExpiry_data() {
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("expired");
        QTest::newRow("four minutes left") << SessionFixture::tokenExpiringIn(240) << true;
        QTest::newRow("six minutes left") << SessionFixture::tokenExpiringIn(360) << false;
        QTest::newRow("already past") << SessionFixture::tokenExpiringIn(-10) << true;
        QTest::newRow("no exp") << QString::fromLatin1(QByteArray("{\"user_id\":1}").toBase64())
                                << false;
        QTest::newRow("three dotted parts") << "eyJhbGciOiJIUzI1NiJ9.eyJleHAiOjF9.c2ln" << false;
        QTest::newRow("url-safe alphabet")
            << QString::fromLatin1(QByteArray("{\"exp\":1,\"n\":\"\xff\xfe?>\"}")
                                       .toBase64(QByteArray::Base64UrlEncoding))
            << false;  // not UTF-8: unreadable, so not expired
        QTest::newRow("exp as text")
            << QString::fromLatin1(QByteArray("{\"exp\":\"1\"}").toBase64()) << false;
        // exp 1 lies in the past: only a token that is read can expire.
        QTest::newRow("padded") << QStringLiteral("eyJleHAiOjEwfQ==") << true;
        QTest::newRow("unpadded is not read") << QStringLiteral("eyJleHAiOjEwfQ") << false;
        QTest::newRow("alphabets mixed") << QStringLiteral("eyJleHAiOjEsIm4iOiI_Pz8+In0=") << true;
        QTest::newRow("padding inside") << QStringLiteral("eyJl=HAiOjEwfQ==") << false;
    }
    void localExpiry() {
        QFETCH(QString, token);
        QFETCH(bool, expired);
        // The check is a static call, so it needs no fixture or stored session.
        QCOMPARE(MultiTenantAuthService::_isTokenExpiredLocally(token), expired);
    }

    // "Now" half a second past a whole second: the expiry and the day count
    // are measured to the microsecond, not from the truncated second.
    void expiryAtAFractionOfASecond_data() {
        // The three columns trace through the fixed clock below. With expiry 300 s after the
        // truncated second, 299.5 s remain: under the 300 s margin, so expired. With 301 s, 300.5
        // s remain, so the token is valid. Seven days puts just under seven days ahead, inside the
        // near-expiry window, so start-up validates twice. Seven days and one second lands past
        // that window, so it validates once. An expired token still validates once before signing
        // out.
        QTest::addColumn<qint64>("expiresIn");  // whole seconds after the truncated now
        QTest::addColumn<bool>("expired");
        QTest::addColumn<int>("validations");  // at start-up, with the session stored
        QTest::newRow("300 s: 299.5 s left, expired") << qint64(300) << true << 1;
        QTest::newRow("301 s: 300.5 s left") << qint64(301) << false << 2;
        QTest::newRow("7 days: just under seven left") << qint64(7 * 86400) << false << 2;
        QTest::newRow("7 days and 1 s") << qint64(7 * 86400 + 1) << false << 1;
    }
    void expiryAtAFractionOfASecond() {
        QFETCH(qint64, expiresIn);
        QFETCH(bool, expired);
        QFETCH(int, validations);
        // Now is fixed at half a second past a whole second. The token's expiry is computed from
        // the truncated second, per the column comment.
        clock_source::setNowForTesting(DateTime::utc(2026, 12, 15, 1, 0, 0, 500));
        const QString token = SessionFixture::tokenExpiringIn(expiresIn);
        QCOMPARE(MultiTenantAuthService::_isTokenExpiredLocally(token), expired);

        SessionFixture f;
        f.backend.on("POST", QStringLiteral("auth/validate"), validated());
        // The second argument stores the whole session, not only the token and id.
        f.storeSession(token, true);
        AuthProvider auth;
        awaitTask(auth.init());
        QCOMPARE(auth.user().has_value(), !expired);
        QCOMPARE(f.backend.count("POST", QStringLiteral("auth/validate")), validations);
    }

    // Restore at start, through AuthProvider::init as the start screen runs it.
    void restore_data() {
        QTest::addColumn<int>("stored");  // 0 nothing, 1 whole session, 2 token and id only
        QTest::addColumn<qint64>("expiresIn");
        QTest::addColumn<QList<FakeReply>>("validation");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("validations");
        QTest::addColumn<bool>("keysKept");

        const FakeReply refused =
            FakeReply::json(401, "{\"success\":false,\"message\":\"Token inválido\"}");
        // closeConnection makes the backend unreachable. Rows using it pass −1 for validations,
        // which skips the request-count check.
        const FakeReply unreachable = FakeReply::closeConnection();
        QTest::newRow("nothing stored")
            << 0 << qint64(0) << QList<FakeReply>{validated()} << false << 0 << false;
        // The near-expiry check still asks once; the restore then signs out.
        QTest::newRow("expired locally")
            << 1 << qint64(60) << QList<FakeReply>{validated()} << false << 1 << false;
        QTest::newRow("valid, far from expiry")
            << 1 << qint64(8 * 86400) << QList<FakeReply>{validated()} << true << 1 << true;
        // Seven days minus an hour falls inside the near-expiry window and validates twice. Eight
        // days validates once.
        QTest::newRow("near expiry validates twice")
            << 1 << qint64(7 * 86400 - 3600) << QList<FakeReply>{validated()} << true << 2 << true;
        QTest::newRow("refused by the backend")
            << 1 << qint64(8 * 86400) << QList<FakeReply>{refused} << false << 1 << false;
        QTest::newRow("answered with success false")
            << 1 << qint64(8 * 86400)
            << QList<FakeReply>{FakeReply::json(200, "{\"success\":false}")} << false << 1 << false;
        // When the backend cannot be reached, a whole stored session keeps its user signed in.
        // With only a token and id stored, the restore signs out and clears the keys.
        QTest::newRow("backend unreachable keeps the stored user")
            << 1 << qint64(8 * 86400) << QList<FakeReply>{unreachable} << true << -1 << true;
        QTest::newRow("unreachable without a stored user signs out")
            << 2 << qint64(8 * 86400) << QList<FakeReply>{unreachable} << false << -1 << false;
    }
    void restore() {
        QFETCH(int, stored);
        QFETCH(qint64, expiresIn);
        QFETCH(QList<FakeReply>, validation);
        QFETCH(bool, signedIn);
        QFETCH(int, validations);
        QFETCH(bool, keysKept);

        SessionFixture f;
        f.backend.on("POST", QStringLiteral("auth/validate"), validation);
        if (stored) f.storeSession(SessionFixture::tokenExpiringIn(expiresIn), stored == 1);
        // An unrelated preference that every outcome, sign-out included, must leave in place.
        f.store().setBool(QStringLiteral("sound_enabled"), false);

        AuthProvider auth;
        QSignalSpy changes(&auth, &AuthProvider::changed);
        awaitTask(auth.init());
        QCOMPARE(auth.user().has_value(), signedIn);
        QVERIFY(!auth.isLoading());
        // init must send at least two change notifications, whatever the outcome.
        QVERIFY(changes.size() >= 2);
        if (validations >= 0)
            QCOMPARE(f.backend.count("POST", QStringLiteral("auth/validate")), validations);
        QCOMPARE(f.store().contains(QStringLiteral("user_id")), keysKept);
        QCOMPARE(f.credentials->entries.contains(QStringLiteral("auth_token")), keysKept);
        // The global token is set exactly when a user ends up restored.
        QCOMPARE(ApiService::authToken().has_value(), signedIn);
        QVERIFY(f.store().contains(QStringLiteral("sound_enabled")));
        if (signedIn) QCOMPARE(auth.user()->name, QStringLiteral("Dona Maria"));
    }

    void validationKeepsStoredKeysTheReplyLacks() {
        SessionFixture f;
        f.storeSession(SessionFixture::tokenExpiringIn(30 * 86400));
        // plan_type is stored but missing from the validation reply, and it must survive the
        // refresh unchanged.
        f.store().setString(QStringLiteral("plan_type"), QStringLiteral("premium"));
        f.backend.on("POST", QStringLiteral("auth/validate"), validated());
        AuthProvider auth;
        awaitTask(auth.init());
        QCOMPARE(f.store().getString(QStringLiteral("plan_type")),
                 std::optional<QString>("premium"));
        QCOMPARE(f.store().getString(QStringLiteral("company_trade_name")),
                 std::optional<QString>("Mercadinho da Maria"));
    }

    void logoutRemovesExactlyTheSessionKeys() {
        SessionFixture f;
        f.backend.on("POST", QStringLiteral("simple_auth.php"), signedIn());
        AuthProvider auth;
        awaitTask(auth.login(QStringLiteral("dona@loja.com"), QStringLiteral("segredo")));
        QVERIFY(auth.user());
        // subdomain is a session key added after login. The other two keys are unrelated settings.
        f.store().setString(QStringLiteral("subdomain"), QStringLiteral("maria"));
        f.store().setBool(QStringLiteral("auto_add_product"), true);
        f.store().setInt(QStringLiteral("stock_check_interval_hours"), 12);
        awaitTask(auth.logout());
        QVERIFY(!auth.user());
        QVERIFY(!ApiService::authToken());
        for (const QString& key : kSessionKeys) QVERIFY2(!f.store().contains(key), qPrintable(key));
        QVERIFY(f.credentials->entries.isEmpty());
        // Exactly the two unrelated keys remain. Logout removes every session key and nothing
        // else.
        QCOMPARE(f.store().keys().size(), 2);
    }

    // The window that opens for a session asks once whether one began, to
    // start what each session starts (the stock alerts): every way in says
    // so; a refused sign-in, a profile change or a sign-out does not.
    void eachSessionIsNewOnce_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("isNew");
        QTest::newRow("login") << "login" << true;
        QTest::newRow("company choice") << "company choice" << true;
        QTest::newRow("sign-up") << "sign-up" << true;
        QTest::newRow("restore at start") << "restore" << true;
        QTest::newRow("restore without a session") << "nothing stored" << false;
        QTest::newRow("refused login") << "refused" << false;
        QTest::newRow("profile change") << "profile" << false;
        QTest::newRow("login, then logout") << "logout" << false;
    }
    void eachSessionIsNewOnce() {
        QFETCH(QString, way);
        QFETCH(bool, isNew);
        SessionFixture f;
        // The login endpoint refuses only for the "refused" way. Validation always succeeds.
        f.backend.on("POST", QStringLiteral("simple_auth.php"),
                     way == u"refused" ? FakeReply::json(200, "{\"success\":false}") : signedIn());
        f.backend.on("POST", QStringLiteral("auth/validate"), validated());
        User user;
        user.id = 7;
        user.name = QStringLiteral("Dona Maria");
        const QString email = QStringLiteral("dona@loja.com");
        const QString password = QStringLiteral("segredo");
        AuthProvider auth;
        if (way == u"login" || way == u"refused" || way == u"logout")
            awaitTask(auth.login(email, password));
        if (way == u"logout") awaitTask(auth.logout());
        if (way == u"company choice") awaitTask(auth.chooseCompany(email, password, 3));
        if (way == u"sign-up") awaitTask(auth.adoptSession(user, QStringLiteral("tok-2")));
        // The restore way stores a session 30 days from expiry before init, while "nothing stored"
        // runs init on empty stores.
        if (way == u"restore") f.storeSession(SessionFixture::tokenExpiringIn(30 * 86400));
        if (way == u"restore" || way == u"nothing stored") awaitTask(auth.init());
        // Setting a user and applying a profile change do not start a new session.
        if (way == u"profile") {
            auth.setCurrentUser(user);
            auth.applyProfile(user);
        }
        // takeNewSession reports the flag and clears it, so the second call returns false in every
        // row.
        QCOMPARE(auth.takeNewSession(), isNew);
        QVERIFY(!auth.takeNewSession());  // asked once
    }

    void loginNotifiesInOrder() {
        SessionFixture f;
        f.backend.on(
            "POST", QStringLiteral("simple_auth.php"),
            FakeReply::json(200,
                            "{\"success\":true,\"data\":{\"requires_company_selection\":true,"
                            "\"companies\":[]}}"));
        AuthProvider auth;
        QList<bool> loading;
        // Records the loading flag at each change notification, in order.
        connect(&auth, &AuthProvider::changed, this, [&] { loading.append(auth.isLoading()); });
        const LoginResult result =
            awaitTask(auth.login(QStringLiteral("a@b.com"), QStringLiteral("x")));
        QVERIFY(result.requiresCompanySelection);
        // loading on, error cleared, the outcome, loading off
        QCOMPARE(loading, (QList<bool>{true, true, true, false}));
        // A company choice leaves no user signed in and no error set.
        QVERIFY(!auth.user());
        QVERIFY(!auth.error());
    }

    void permissions_data() {
        QTest::addColumn<QString>("userType");  // empty: nobody signed in
        QTest::addColumn<QStringList>("granted");
        // Keys granted to every signed-in user whatever the type. Nobody signed in gets none of
        // them. A type that differs only in case, such as "Owner", gets only these.
        const QStringList everyone{"view_products", "configuracoes", "view_profile", "edit_profile",
                                   "logout"};
        QTest::newRow("nobody") << QString() << QStringList{};
        QTest::newRow("cashier") << "cashier"
                                 << (QStringList{"vendas", "create_sales", "view_customers"} +
                                     everyone);
        QTest::newRow("viewer") << "viewer"
                                << (QStringList{"view_customers", "view_sales_limited"} + everyone);
        QTest::newRow("seller") << "seller"
                                << (QStringList{"create_products", "edit_products_basic",
                                                "manage_customers", "view_customers",
                                                "create_sales", "view_own_sales", "vendas",
                                                "produtos", "clientes"} +
                                    everyone);
        QTest::newRow("admin") << "admin"
                               << (QStringList{"admin", "manage_users_limited", "manage_products",
                                               "create_products", "edit_products_basic",
                                               "manage_categories", "manage_customers",
                                               "view_customers", "manage_sales", "create_sales",
                                               "manage_stock", "view_reports",
                                               "manage_settings_limited", "vendas", "produtos",
                                               "clientes", "relatorios", "debug"} +
                                   everyone);
        QTest::newRow("supervisor")
            << "supervisor"
            << (QStringList{"manage_products", "create_products", "edit_products_basic",
                            "manage_customers", "view_customers", "manage_sales", "create_sales",
                            "view_reports_limited", "vendas", "produtos", "clientes"} +
                everyone);
        QTest::newRow("manager") << "manager"
                                 << (QStringList{"manage_products", "create_products",
                                                 "edit_products_basic", "manage_customers",
                                                 "view_customers", "manage_sales", "create_sales",
                                                 "manage_stock", "view_reports", "vendas",
                                                 "produtos", "clientes", "relatorios"} +
                                     everyone);
        QTest::newRow("owner") << "owner"
                               << (QStringList{"manage_users",
                                               "manage_users_limited",
                                               "manage_company",
                                               "manage_products",
                                               "create_products",
                                               "edit_products_basic",
                                               "manage_categories",
                                               "manage_customers",
                                               "view_customers",
                                               "manage_suppliers",
                                               "manage_sales",
                                               "create_sales",
                                               "manage_stock",
                                               "view_reports",
                                               "view_financial",
                                               "manage_settings",
                                               "manage_payments",
                                               "vendas",
                                               "produtos",
                                               "clientes",
                                               "financeiro",
                                               "relatorios",
                                               "debug"} +
                                   everyone);
        // The super_admin row expects every known key except the four own or limited variants,
        // which only narrower roles hold.
        QStringList all = AuthProvider::permissionKeys();
        for (const char* k : {"view_own_sales", "view_sales_limited", "view_reports_limited",
                              "manage_settings_limited"})
            all.removeAll(QString::fromLatin1(k));
        QTest::newRow("super_admin") << "super_admin" << all;
        QTest::newRow("wrong case holds only what everyone holds") << "Owner" << everyone;
    }
    void permissions() {
        QFETCH(QString, userType);
        QFETCH(QStringList, granted);
        AuthProvider auth;
        if (!userType.isEmpty()) {
            User user;
            user.id = 1;
            user.userType = userType;
            auth.setCurrentUser(user);
        }
        // Every known key plus one unknown key is checked both ways: each granted key must be held
        // and every other key refused.
        for (const QString& key : AuthProvider::permissionKeys() + QStringList{"unknown_key"})
            QVERIFY2(auth.hasPermission(key) == granted.contains(key), qPrintable(key));
    }

    void companyName_data() {
        QTest::addColumn<QVariant>("tradeName");
        QTest::addColumn<QVariant>("companyName");
        QTest::addColumn<QString>("expected");
        // The trade name wins whenever it is set, even to an empty string. The company name is
        // used only when no trade name is set, and "Empresa" when neither is.
        QTest::newRow("trade name first")
            << QVariant("Fantasia") << QVariant("Razão") << "Fantasia";
        QTest::newRow("empty trade name counts") << QVariant("") << QVariant("Razão") << "";
        QTest::newRow("company name") << QVariant() << QVariant("Razão") << "Razão";
        QTest::newRow("neither") << QVariant() << QVariant() << "Empresa";
    }
    void companyName() {
        QFETCH(QVariant, tradeName);
        QFETCH(QVariant, companyName);
        QFETCH(QString, expected);
        AuthProvider auth;
        // With no user signed in the name falls back to "Empresa".
        QCOMPARE(auth.currentCompanyName(), QStringLiteral("Empresa"));
        User user;
        user.id = 1;
        if (tradeName.isValid()) user.companyTradeName = tradeName.toString();
        if (companyName.isValid()) user.companyName = companyName.toString();
        auth.setCurrentUser(user);
        QCOMPARE(auth.currentCompanyName(), expected);
    }
};

// QTEST_GUILESS_MAIN runs the tests without a widget application, since no widget is shown here.
QTEST_GUILESS_MAIN(TestSession)
#include "tst_session.moc"
