// The sales history through the client's own list against the stand-in
// backend and its seed: enough sales to page, each filter honoured, and
// cancel, delete and resume doing what the history expects.
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "await_task.h"
#include "backend_state.h"
#include "dev_backend_server.h"
#include "fake_credential_store.h"
#include "providers/auth_provider.h"
#include "providers/sale_resume.h"
#include "providers/sales_history_model.h"
#include "providers/sales_history_provider.h"
#include "providers/sales_provider.h"
#include "services/api_service.h"
#include "services/app_config.h"
#include "services/preference_store.h"
#include "services/settings_service.h"
#include "utils/ordered_json.h"
#include "utils/outcome.h"

namespace {

// A fixed instant: init makes the backend's clock return it, so the period filter below (this date
// minus 15 days) falls on the same seeded days on every run.
const QDateTime kNow(QDate(2025, 6, 10), QTime(18, 0));

// Copies the model's rows, in model order, into a list so the checks can loop over them with a
// range-for; it reads only saleCount and saleAt.
QList<std::shared_ptr<const SaleHistoryItem>> rows(const SalesHistoryModel& model) {
    QList<std::shared_ptr<const SaleHistoryItem>> out;
    for (int row = 0; row < model.saleCount(); ++row) out.append(model.saleAt(row));
    return out;
}

}  // namespace

class TestDevBackendSales : public QObject {
    Q_OBJECT

    std::unique_ptr<devbackend::DevBackendServer> m_server;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<AuthProvider> m_auth;

private slots:
    // Runs before each test function, so each one gets a fresh server loaded from the seed,
    // listening on a free port (0 asks for any port, and a returned 0 means it failed). The API
    // root points at that port. Retries cost no time because the pause returns at once.
    // Preferences go to a temporary file, and a login runs last so later requests carry its token.
    void init() {
        m_server = std::make_unique<devbackend::DevBackendServer>();
        m_server->state().setClock([] { return kNow; });
        QString error;
        QVERIFY2(m_server->loadSeedFile(QStringLiteral(QUORVEL_DEV_BACKEND_SEED), &error),
                 qPrintable(error));
        const quint16 port = m_server->listenLocal(0);
        QVERIFY(port != 0);
        AppConfig::setApiRoot(QStringLiteral("http://127.0.0.1:%1/backend/api").arg(port));
        ApiService::Timing timing;
        timing.attemptTimeout = std::chrono::seconds(10);
        // Retry waits are skipped, so a retried request does not slow the test.
        timing.pause = [](std::chrono::milliseconds) -> QCoro::Task<> { co_return; };
        ApiService::setTiming(timing);
        m_dir = std::make_unique<QTemporaryDir>();
        PreferenceStore::setInstance(std::make_unique<PreferenceStore>(
            m_dir->filePath(QStringLiteral("prefs.ini")), std::make_shared<FakeCredentialStore>()));
        // Reset after the preference store is swapped, so no settings instance from an earlier
        // test is kept.
        SettingsService::_resetInstance();
        m_auth = std::make_unique<AuthProvider>();
        const LoginResult signedIn = awaitTask(
            m_auth->login(QStringLiteral("admin@bompreco.dev"), QStringLiteral("admin123")));
        QVERIFY(signedIn.isSuccess);
    }

    // Tears down in reverse: the provider first, then the singletons, timing and token, and the
    // server last. Flushing posted events at the end keeps queued work from reaching the next
    // test's objects.
    void cleanup() {
        m_auth.reset();
        PreferenceStore::setInstance(nullptr);
        SettingsService::_resetInstance();
        ApiService::resetTiming();
        ApiService::clearAuthToken();
        m_server.reset();
        QCoreApplication::sendPostedEvents();
    }

    // The seeded shop has more than two pages of sales, newest first.
    void pagesTheSeededHistory() {
        SalesHistoryProvider history;
        SalesHistoryModel& model = *history.model();
        awaitTask(history.loadSales());
        QVERIFY2(!history.hasFailed(), qPrintable(history.errorText()));
        // A page holds 20 rows; loadSales(true) appends the next page (20, then 40).
        QCOMPARE(model.saleCount(), 20);
        QVERIFY(history.hasMore());
        awaitTask(history.loadSales(true));
        QCOMPARE(model.saleCount(), 40);
        QVERIFY(history.hasMore());
        awaitTask(history.loadSales(true));
        // The third page is partial, so the total lands between 41 and 59 and hasMore turns false.
        QVERIFY(model.saleCount() > 40);
        QVERIFY(model.saleCount() < 60);
        QVERIFY(!history.hasMore());
        const auto sales = rows(model);
        // Non-increasing dates from row to row show the list is newest first across page joins.
        for (int i = 1; i < sales.size(); ++i)
            QVERIFY(sales[i - 1]->saleDate >= sales[i]->saleDate);
        QSet<qint64> ids;
        for (const auto& sale : sales) ids.insert(sale->id);
        QCOMPARE(ids.size(), sales.size());  // no sale twice across pages
        // Every status shows, with lines and payments in the same reply.
        QSet<QString> statuses;
        int splitPayments = 0;
        for (const auto& sale : sales) {
            statuses.insert(sale->status);
            QVERIFY(!sale->items.isEmpty());
            if (sale->payments.size() > 1) ++splitPayments;
        }
        QCOMPARE(statuses, (QSet<QString>{"completed", "pending", "cancelled"}));
        QVERIFY(splitPayments > 0);
    }

    void filtersNarrowTheList() {
        SalesHistoryProvider history;
        SalesHistoryModel& model = *history.model();
        history.setStatus(QStringLiteral("pending"));
        awaitTask(history.loadSales());
        QVERIFY(model.saleCount() >= 2);
        for (const auto& sale : rows(model)) QCOMPARE(sale->status, QStringLiteral("pending"));

        // Filters are cleared between cases so each one is checked alone; the checks expect
        // loadSales() without true to rebuild the list rather than keep earlier rows.
        history.clearFilters();
        history.setSearch(QStringLiteral("Elisa"));
        awaitTask(history.loadSales());
        QVERIFY(model.saleCount() > 0);
        for (const auto& sale : rows(model))
            QCOMPARE(sale->userName, QStringLiteral("Elisa Costa"));

        history.clearFilters();
        // Example: with the clock on 10 June 2025, day is 26 May and the period runs from 23 to 26
        // May, both ends included.
        const QDate day = kNow.date().addDays(-15);
        history.setPeriod(day.addDays(-3), day);
        awaitTask(history.loadSales());
        QVERIFY(model.saleCount() > 0);
        for (const auto& sale : rows(model)) {
            // Only the date part is compared, so a sale late on the last day still counts as
            // inside.
            const QDate sold(sale->saleDate.year(), sale->saleDate.month(), sale->saleDate.day());
            QVERIFY(sold >= day.addDays(-3) && sold <= day);
        }

        history.clearFilters();
        // A search with a leading # matches the sale id, giving exactly the one row with id 101.
        history.setSearch(QStringLiteral("#101"));
        awaitTask(history.loadSales());
        QCOMPARE(model.saleCount(), 1);
        QCOMPARE(model.saleAt(0)->id, qint64(101));
    }

    // Cancel, then delete for good; a pending sale reads back into the cart.
    void actionsOfTheHistory() {
        SalesHistoryProvider history;
        SalesHistoryModel& model = *history.model();
        history.setStatus(QStringLiteral("pending"));
        awaitTask(history.loadSales());
        const std::shared_ptr<const SaleHistoryItem> pending = model.saleAt(0);

        // The full sale is read back and loaded into a cart. Its total must equal the list row's
        // finalAmount, and it must have lines.
        const std::optional<OrderedJson> data = awaitTask(ApiService::getSale(pending->id));
        QVERIFY(data);
        SalesProvider cart;
        replaceCart(cart, ResumedSale::fromJson(*data));
        QCOMPARE(cart.finalAmount(), pending->finalAmount.toDouble());
        QVERIFY(!cart.saleItems().isEmpty());

        // Cancel, then check that the sale now shows under the cancelled filter.
        QVERIFY(awaitTask(ApiService::cancelSale(pending->id)));
        history.setStatus(QStringLiteral("cancelled"));
        awaitTask(history.loadSales());
        bool listed = false;
        for (const auto& sale : rows(model)) listed = listed || sale->id == pending->id;
        QVERIFY(listed);
        // Delete is allowed only once the sale is cancelled. After it, a read of the same id must
        // fail, which attempt turns into a not-ok Outcome instead of a thrown error.
        QVERIFY(awaitTask(ApiService::deleteSale(pending->id)));
        const Outcome<std::optional<OrderedJson>> gone =
            awaitTask(attempt(ApiService::getSale(pending->id)));
        QVERIFY(!gone.ok());
        // Only a cancelled sale may be deleted.
        history.setStatus(QStringLiteral("completed"));
        awaitTask(history.loadSales());
        // Deleting a completed sale is refused, and the error text is compared word for word.
        const Outcome<bool> refused =
            awaitTask(attempt(ApiService::deleteSale(model.saleAt(0)->id)));
        QCOMPARE(refused.error(), QStringLiteral("ApiException: Erro ao excluir venda"));
    }
};

QTEST_GUILESS_MAIN(TestDevBackendSales)
#include "tst_dev_backend_sales.moc"
