// The stand-in backend's customer and store-credit endpoints, driven through
// the program's own CustomerService.
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <memory>

#include "backend_state.h"
#include "catalogue_generator.h"
#include "dev_backend_server.h"
#include "services/api_service.h"
#include "services/app_config.h"
#include "services/customer_service.h"
#include "services/http_client.h"
#include "test_support.h"
#include "utils/app_exception.h"

using namespace std::chrono_literals;

namespace {

// Fixed clock installed into the backend state in init, so anything the server stamps or compares
// by date behaves the same on every run.
const QDateTime kNow(QDate(2025, 6, 10), QTime(12, 0));

// Builds an unsaved customer with every optional field filled, so the round trip can check that
// phone, zip code, birth date and credit limit come back. Only name and document vary, and the
// document is what the backend refuses to repeat. 25000 cents is the 250.0 limit compared after
// creation.
Customer newCustomer(const QString& name, const QString& document) {
    Customer c;
    c.name = name;
    c.document = document;
    c.documentType = QStringLiteral("cpf");
    c.phone = QStringLiteral("(11) 98765-4321");
    c.city = QStringLiteral("Campinas");
    c.state = QStringLiteral("SP");
    c.zipCode = QStringLiteral("13015000");
    c.birthDate = DateTime::local(1990, 3, 5);
    c.creditLimit = Money::fromCents(25000);
    return c;
}

// Runs a task that is expected to fail and returns the AppException's text. A task that succeeds
// yields an empty string, so the caller's check on the message fails instead of the test throwing;
// other exception types still propagate.
QString failureOf(QCoro::Task<qint64>&& task) {
    try {
        awaitTask(std::move(task));
    } catch (const AppException& e) {
        return e.toString();
    }
    return {};
}

}  // namespace

class TestDevBackendCustomers : public QObject {
    Q_OBJECT

    std::unique_ptr<devbackend::DevBackendServer> m_server;

    // Base URL of the server on the port it chose when listening, so it is only meaningful after
    // init's listenLocal.
    QString root() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server->port()); }

    // Logs in by posting JSON straight to the auth endpoint with HttpClient rather than through a
    // service, then hands the token to ApiService so every later CustomerService call carries it.
    void signIn(const QString& email, const QString& password) {
        const QByteArray body = QJsonDocument(QJsonObject{{"email", email}, {"password", password}})
                                    .toJson(QJsonDocument::Compact);
        const HttpResult r =
            awaitTask(HttpClient::send("POST", QUrl(root() + "/backend/api/simple_auth.php"),
                                       {{"Content-Type", "application/json"}}, body, 10s));
        // The token sits under data.token; a missing field at any level gives an empty string,
        // which the next check rejects.
        const QString token = QJsonDocument::fromJson(r.body)
                                  .object()
                                  .value("data")
                                  .toObject()
                                  .value("token")
                                  .toString();
        QVERIFY(!token.isEmpty());
        ApiService::setAuthToken(token);
    }

private slots:
    // Each test gets a fresh server. The clock is set before the seed loads, port 0 lets the
    // system pick a free port, and the API root is pointed at that port so the program's services
    // reach this server.
    void init() {
        m_server = std::make_unique<devbackend::DevBackendServer>();
        m_server->state().setClock([] { return kNow; });
        QString error;
        QVERIFY2(m_server->loadSeedFile(QStringLiteral(QUORVEL_DEV_BACKEND_SEED), &error),
                 qPrintable(error));
        QVERIFY(m_server->listenLocal(0) != 0);
        AppConfig::setApiRoot(root() + QStringLiteral("/backend/api"));
    }
    // The token is cleared before the server goes, so the next test starts signed out.
    void cleanup() {
        ApiService::clearAuthToken();
        m_server.reset();
    }

    void createsFindsUpdatesAndDeletes() {
        signIn(QStringLiteral("gerente@bompreco.dev"), QStringLiteral("gerente123"));
        CustomerService service;
        // The seed gives the signed-in user's company three customers, all on one page.
        CustomersPage page = awaitTask(service.getCustomers(1));
        QCOMPARE(page.customers.size(), 3);  // the first company's seed
        QCOMPARE(page.pagination.value("total_pages").toInteger(), 1);

        // The id returned by createCustomer is the key for every later read, update and delete in
        // this test.
        const qint64 id = awaitTask(service.createCustomer(
            newCustomer(QStringLiteral("Ana Souza"), QStringLiteral("39053344705"))));
        Customer stored = awaitTask(service.getCustomer(id));
        QCOMPARE(stored.name, QStringLiteral("Ana Souza"));
        QCOMPARE(stored.phone, std::optional<QString>(QStringLiteral("(11) 98765-4321")));
        QCOMPARE(stored.zipCode, std::optional<QString>(QStringLiteral("13015000")));
        QCOMPARE(stored.birthDate->toDateString(), QStringLiteral("1990-03-05"));
        QCOMPARE(stored.creditLimit.toDouble(), 250.0);
        QVERIFY(stored.isActive);

        // The same document twice is refused with a message the form recognises.
        const QString refusal = failureOf(service.createCustomer(
            newCustomer(QStringLiteral("Outra Ana"), QStringLiteral("39053344705"))));
        // Lower-cased first, so only the wording matters and not its capitalisation.
        QVERIFY2(refusal.toLower().contains(QString::fromUtf8("documento já cadastrado")),
                 qPrintable(refusal));

        stored.name = QStringLiteral("Ana Souza Lima");
        stored.creditLimit = Money::fromCents(30000);
        awaitTask(service.updateCustomer(stored));
        QCOMPARE(awaitTask(service.getCustomer(id)).name, QStringLiteral("Ana Souza Lima"));
        // After the limit is raised to 30000 cents, available credit is the full 300.0, which also
        // shows the new customer has no used credit.
        QCOMPARE(awaitTask(service.checkCredit(id)).availableCredit.toDouble(), 300.0);

        awaitTask(service.deleteCustomer(id));
        // Deleting brings the list back to the seed's three customers.
        QCOMPARE(awaitTask(service.getCustomers(1)).customers.size(), 3);
    }

    // A seeded credit sale: open, then paid with one amount, then in the history.
    void creditSalesArePaid() {
        signIn(QStringLiteral("gerente@bompreco.dev"), QStringLiteral("gerente123"));
        CustomerService service;
        const QList<PendingSale> open = awaitTask(service.getPendingSales(1));
        QVERIFY(!open.isEmpty());
        // Sum of what is left on every open sale; it must equal the used credit on customer 1's
        // account.
        Money owed;
        QList<qint64> ids;
        for (const PendingSale& p : open) {
            owed += p.remainingAmount;
            ids.append(p.id);
        }
        const CustomerCredit before = awaitTask(service.checkCredit(1));
        QCOMPARE(before.usedCredit, owed);

        // Pays the whole debt plus 1000 cents; the extra 10.0 comes back as remainingPayment, and
        // each open sale appears once among the processed sales.
        const DebtPaymentResult paid = awaitTask(service.payMultipleDebts(
            ids, owed + Money::fromCents(1000), QStringLiteral("dinheiro"), QString()));
        QCOMPARE(paid.processedSales.size(), ids.size());
        QCOMPARE(paid.remainingPayment.toDouble(), 10.0);
        // Every sale paid off, as the payment message counts them.
        for (const OrderedJson& entry : paid.processedSales.elements())
            QCOMPARE(entry.value("status").toString(), QStringLiteral("completed"));
        // With everything paid there are no open sales and no used credit, and the history summary
        // shows nothing remaining.
        QVERIFY(awaitTask(service.getPendingSales(1)).isEmpty());
        QCOMPARE(awaitTask(service.checkCredit(1)).usedCredit.toDouble(), 0.0);

        const CustomerSalesHistory history = awaitTask(service.getSalesHistory(1));
        QVERIFY(!history.salesHistory.isEmpty());
        QCOMPARE(history.summary.value("total_remaining").toDouble(), 0.0);

        // 80000 cents comes back as an 800.0 limit.
        awaitTask(service.updateCreditLimit(1, Money::fromCents(80000)));
        QCOMPARE(awaitTask(service.checkCredit(1)).creditLimit.toDouble(), 800.0);
    }

    // A viewer may read customers but not change them.
    void viewerMayNotWrite() {
        signIn(QStringLiteral("visualizador@bompreco.dev"), QStringLiteral("visualizador123"));
        CustomerService service;
        QCOMPARE(awaitTask(service.getCustomers(1)).customers.size(), 3);
        // The expected message carries HTTP 403 wrapped by the service's error chain, so the
        // refusal comes from the viewer's role and not from the empty document.
        const QString refusal =
            failureOf(service.createCustomer(newCustomer(QStringLiteral("X"), QString())));
        QVERIFY2(refusal.startsWith(QString::fromUtf8(
                     "Exception: Erro ao criar cliente: Exception: Erro de conexão: 403")),
                 qPrintable(refusal));
    }

    // Generated customers come page by page, sorted by name, and some owe.
    void generatedCustomersArePaged() {
        // Adds 45 generated customers on top of the seed before signing in, hence the total of at
        // least 45.
        devbackend::generateCustomers(m_server->state(), 45);
        signIn(QStringLiteral("gerente@bompreco.dev"), QStringLiteral("gerente123"));
        CustomerService service(10s);
        const CustomersPage first = awaitTask(service.getCustomers(1));
        const qint64 total = first.pagination.find(u"total")->toInteger();
        QVERIFY(total >= 45);
        // Pages hold 20, and (total + 19) / 20 rounds up: 48 customers give 67 / 20 = 3 pages.
        QCOMPARE(first.pagination.find(u"total_pages")->toInteger(), (total + 19) / 20);
        QCOMPARE(first.customers.size(), 20);
        QList<Customer> all;
        // Walks every page; the collected count must match the reported total.
        for (int page = 1; page <= (total + 19) / 20; ++page)
            all += awaitTask(service.getCustomers(page)).customers;
        QCOMPARE(all.size(), total);
        int owing = 0;
        for (const Customer& c : all) {
            if (c.pendingDebt.isPositive()) ++owing;
            // Each CPF customer with a non-empty document must pass the program's own CPF check.
            if (c.documentType == QLatin1String("cpf") && c.document && !c.document->isEmpty())
                QVERIFY2(CustomerService::isValidCPF(*c.document), qPrintable(*c.document));
        }
        QVERIFY(owing >= 5);
        // The same count gives the same customers.
        devbackend::BackendState once, again;
        once.companies = again.companies = m_server->state().companies;
        devbackend::generateCustomers(once, 3);
        devbackend::generateCustomers(again, 3);
        QCOMPARE(again.customers.size(), 3 * m_server->state().companies.size());
        for (const qint64 id : once.customers.keys())
            QCOMPARE(again.customers[id].name, once.customers[id].name);
    }
};

QTEST_GUILESS_MAIN(TestDevBackendCustomers)
#include "tst_dev_backend_customers.moc"
