// Whole flows through the client's own services against the stand-in backend.
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "await_task.h"
#include "dev_backend_server.h"
#include "fake_credential_store.h"
#include "models/product.h"
#include "providers/auth_provider.h"
#include "providers/registration_provider.h"
#include "providers/stock_notification_provider.h"
#include "services/api_service.h"
#include "services/app_config.h"
#include "services/multi_tenant_auth_service.h"
#include "services/preference_store.h"
#include "services/settings_service.h"

namespace {

// Drives whole client flows against an in-process DevBackendServer loaded from a seed file:
// sign-in with a company choice and its restore at the next start, product listing, creation and
// update, stock alerts, sign-up of a new company, and a refused password. init() runs before each
// test function; it points AppConfig at the server's free local port, makes ApiService pauses
// finish at once, and installs a PreferenceStore over a temporary directory and a
// FakeCredentialStore. startClient() drops only in-memory state, so a second start sees what the
// first one stored. cleanup() undoes every global setting so the next test function starts from
// nothing.
OrderedJson ownerData(const QString& email) {
    OrderedJson data = OrderedJson::object();
    data.insert("name", "Joana Lima");
    data.insert("email", email);
    data.insert("password", "joana12345");
    data.insert("phone", "11987654321");
    data.insert("address", "Rua das Flores, 10");
    data.insert("neighborhood", "Centro");
    data.insert("city", "Campinas");
    data.insert("state", "SP");
    data.insert("zip_code", "13010000");
    return data;
}

// Company step of the sign-up; its trade_name is the text that currentCompanyName() is compared
// against after the new owner signs in again.
OrderedJson companyData() {
    OrderedJson data = OrderedJson::object();
    data.insert("company_name", "Armarinho Lima Ltda");
    data.insert("trade_name", "Armarinho Lima");
    data.insert("cnpj", "11222333000181");
    data.insert("company_email", "contato@armarinho.dev");
    data.insert("company_phone", "1933334444");
    data.insert("company_address", "Rua das Flores, 10");
    data.insert("company_city", "Campinas");
    data.insert("company_state", "SP");
    return data;
}

}  // namespace

// The server and both stores live from init() to cleanup(), so products or accounts created in one
// test function are never seen by the next.
class TestEndToEnd : public QObject {
    Q_OBJECT

    std::unique_ptr<devbackend::DevBackendServer> m_server;
    // The preference file lives in this directory; as a member it outlives the PreferenceStore
    // installed over it.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Shared with the PreferenceStore and read directly by the test to see whether a token was
    // persisted; it survives startClient(), which is what lets a restart find that token.
    std::shared_ptr<FakeCredentialStore> m_credentials;

    // A program start: a fresh client over the stores a previous run left.
    void startClient() {
        // Forgetting the in-memory token and the settings singleton leaves the persisted stores as
        // the only source for the next AuthProvider::init().
        ApiService::clearAuthToken();
        SettingsService::_resetInstance();
    }

private slots:
    void init() {
        // A fresh server per test function, reloaded from the seed, so each test starts from the
        // same data.
        m_server = std::make_unique<devbackend::DevBackendServer>();
        QString error;
        QVERIFY2(m_server->loadSeedFile(QStringLiteral(QUORVEL_DEV_BACKEND_SEED), &error),
                 qPrintable(error));
        // Port 0 lets the system choose a free port; a returned 0 means the server did not listen
        // and fails the test.
        const quint16 port = m_server->listenLocal(0);
        QVERIFY(port != 0);
        // The root has to carry the chosen port, so it can only be set after listening.
        AppConfig::setApiRoot(QStringLiteral("http://127.0.0.1:%1/backend/api").arg(port));
        ApiService::Timing timing;
        // A long per-attempt timeout and a pause that completes at once: any retry runs straight
        // away instead of sleeping.
        timing.attemptTimeout = std::chrono::seconds(10);
        timing.pause = [](std::chrono::milliseconds) -> QCoro::Task<> { co_return; };
        ApiService::setTiming(timing);

        m_dir = std::make_unique<QTemporaryDir>();
        m_credentials = std::make_shared<FakeCredentialStore>();
        // Preferences go to an ini file in the temporary directory and secrets to the fake
        // credential store; both persist across startClient() calls within one test function.
        PreferenceStore::setInstance(std::make_unique<PreferenceStore>(
            m_dir->filePath(QStringLiteral("prefs.ini")), m_credentials));
        startClient();
    }

    // Global state is reset in the reverse spirit of init(), and posted events still queued after
    // the server is destroyed are delivered here rather than in the next test function.
    void cleanup() {
        PreferenceStore::setInstance(nullptr);
        SettingsService::_resetInstance();
        ApiService::resetTiming();
        ApiService::clearAuthToken();
        m_server.reset();
        QCoreApplication::sendPostedEvents();
    }

    // This account belongs to two companies, so the first login returns a company list instead of
    // a user; the session is then opened through MultiTenantAuthService with the chosen company
    // id.
    void signInWithCompanyChoiceThenRestoreAtNextStart() {
        AuthProvider auth;
        const LoginResult first =
            awaitTask(auth.login(QStringLiteral("ana@quorvel.dev"), QStringLiteral("ana12345")));
        QVERIFY(first.isSuccess);
        QVERIFY(first.requiresCompanySelection);
        QCOMPARE(first.companies->size(), 2);
        // No user is set while the company choice is still pending.
        QVERIFY(!auth.user());

        // The second company is taken so that a matching companyId cannot come from simply
        // defaulting to the first one.
        const Company chosen = first.companies->at(1);
        MultiTenantAuthService session;
        const LoginResult second = awaitTask(session.login(QStringLiteral("ana@quorvel.dev"),
                                                           QStringLiteral("ana12345"), chosen.id));
        QVERIFY2(second.isSuccess && second.user, qPrintable(second.message.value_or(QString())));
        QCOMPARE(second.user->companyId, chosen.id);
        // The user returned by the multi-tenant login is handed to AuthProvider; after that the
        // token must sit in the credential store for the restart below to find it.
        auth.setCurrentUser(*second.user);
        QVERIFY(m_credentials->entries.contains(QStringLiteral("auth_token")));

        // Next start: nothing in memory, the same stores.
        startClient();
        AuthProvider restored;
        // init() rebuilds the user and the in-memory token from the persisted stores alone, since
        // startClient() cleared everything held in memory.
        awaitTask(restored.init());
        QVERIFY(restored.user());
        QCOMPARE(restored.user()->id, second.user->id);
        QCOMPARE(restored.user()->companyId, chosen.id);
        QVERIFY(ApiService::authToken());

        // The restored session can work: its token is accepted.
        const QList<Product> products = awaitTask(ApiService::getProducts(50));
        QVERIFY(!products.isEmpty());

        // Logging out must also clear what was persisted, so a further start finds no user.
        awaitTask(restored.logout());
        startClient();
        AuthProvider afterSignOut;
        awaitTask(afterSignOut.init());
        QVERIFY(!afterSignOut.user());
    }

    // Signed in as a manager, whose seed data holds more than ten products.
    void listAndCreateProducts() {
        AuthProvider auth;
        const LoginResult result = awaitTask(
            auth.login(QStringLiteral("gerente@bompreco.dev"), QStringLiteral("gerente123")));
        QVERIFY(result.user);
        const QList<Product> before = awaitTask(ApiService::getProducts(1000));
        QVERIFY(before.size() > 10);

        Product product;
        product.name = QStringLiteral("Caderno 96 folhas");
        // 1890 cents is 18.90, which salePrice.number() reads back as 18.9 after the round trip
        // through the server.
        product.salePrice = Money::fromCents(1890);
        product.purchasePrice = Money::fromCents(950);
        product.stockQuantity = 30;
        product.minStock = 5;
        product.isActive = true;
        // Reuses a category id that already exists in the seeded list.
        product.categoryId = before.first().categoryId;
        const qint64 id = awaitTask(ApiService::createProduct(product));
        QVERIFY(id > 0);

        const QList<Product> after = awaitTask(ApiService::getProducts(1000));
        // Exactly one more product, so the create added a single record.
        QCOMPARE(after.size(), before.size() + 1);
        auto created =
            std::find_if(after.begin(), after.end(), [id](const Product& p) { return p.id == id; });
        QVERIFY(created != after.end());
        QCOMPARE(created->name, product.name);
        QCOMPARE(created->salePrice.number(), 18.9);
        QCOMPARE(created->stockQuantity, qint64(30));
        // maxStock was never set and must come back empty.
        QVERIFY(!created->maxStock);

        // The update targets the new id; only stockQuantity changes, from 30 to 25.
        product.id = id;
        product.stockQuantity = 25;
        QVERIFY(awaitTask(ApiService::updateProduct(product)));
        // The search narrows the list to the created product, so a count of 1 also shows the
        // update made no second record.
        const QList<Product> updated =
            awaitTask(ApiService::getProducts(1000, 0, QStringLiteral("Caderno 96")));
        QCOMPARE(updated.size(), 1);
        QCOMPARE(updated.first().stockQuantity, qint64(25));
    }

    // A low-stock product has stockQuantity at most minStock; the seed holds eight of them, two of
    // which are checked by name.
    void stockAlertsFindTheSeedsLowAndExpiringProducts() {
        AuthProvider auth;
        const LoginResult result = awaitTask(
            auth.login(QStringLiteral("gerente@bompreco.dev"), QStringLiteral("gerente123")));
        QVERIFY(result.user);
        StockNotificationProvider alerts;
        awaitTask(alerts.init());
        QVERIFY(!alerts.notificationsEnabled());  // no desktop alerts on this build

        // Switching them on runs the low-stock check at once.
        awaitTask(alerts.setNotificationsEnabled(true));
        QStringList low;
        for (const Product& p : alerts.lowStockProducts()) {
            QVERIFY2(p.stockQuantity <= p.minStock, qPrintable(p.name));
            low.append(p.name);
        }
        QCOMPARE(low.size(), 8);
        QVERIFY(low.contains(QStringLiteral("Farinha de Trigo 1 kg")));
        QVERIFY(low.contains(QStringLiteral("Xampu 350 ml")));
        // The low-stock check records when it ran.
        QVERIFY(alerts.lastStockCheck());

        // Expiry results are filled in here by forcing the check.
        awaitTask(alerts.forceExpiryCheck());
        QVERIFY(!alerts.expiringProducts().isEmpty());
        // The summary's total counts the same products as the list; expired and critical are
        // counts within that total.
        QCOMPARE(alerts.expirySummary().value(QStringLiteral("total")),
                 alerts.expiringProducts().size());
        QCOMPARE(alerts.expirySummary().value(QStringLiteral("expired")), 1);  // the corn cake
        QVERIFY(alerts.expirySummary().value(QStringLiteral("critical")) > 0);
    }

    // Two-step sign-up: owner data first, then the company, with the AuthProvider passed in so the
    // new owner ends up signed in.
    void signUpANewCompanyAndSignInWithIt() {
        AuthProvider auth;
        RegistrationProvider registration;
        const QString email = QStringLiteral("joana@armarinho.dev");
        QVERIFY2(awaitTask(registration.saveStep1Data(ownerData(email))),
                 qPrintable(registration.error().value_or(QString())));
        QVERIFY2(awaitTask(registration.completeRegistration(companyData(), &auth)),
                 qPrintable(registration.error().value_or(QString())));
        QVERIFY(auth.user());
        QCOMPARE(auth.user()->email, email);
        QCOMPARE(auth.user()->userType, QStringLiteral("owner"));
        // The new account is an owner and holds the financeiro permission.
        QVERIFY(auth.hasPermission(QStringLiteral("financeiro")));

        awaitTask(auth.logout());
        // Logout clears the in-memory token.
        QVERIFY(!ApiService::authToken());

        // Signing in with the registered password shows the account was stored on the server; the
        // company name shown is the trade_name sent at sign-up.
        const LoginResult again = awaitTask(auth.login(email, QStringLiteral("joana12345")));
        QVERIFY2(again.isSuccess && again.user, qPrintable(again.message.value_or(QString())));
        QCOMPARE(auth.currentCompanyName(), QStringLiteral("Armarinho Lima"));
    }

    // A refused login must surface the server's own message, not the generic text used when the
    // request itself fails.
    void wrongPasswordShowsTheBackendMessage() {
        AuthProvider auth;
        const LoginResult result =
            awaitTask(auth.login(QStringLiteral("caixa@bompreco.dev"), QStringLiteral("errada")));
        QVERIFY(!result.isSuccess);
        QVERIFY(auth.error());
        QVERIFY(!auth.error()->isEmpty());
        QVERIFY(auth.error() != QStringLiteral("Erro de conexão"));
    }
};

// A core application is enough, since no widget is created here.
QTEST_GUILESS_MAIN(TestEndToEnd)
#include "tst_end_to_end.moc"
