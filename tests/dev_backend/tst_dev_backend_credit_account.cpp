// A customer's credit account page against the stand-in backend: the debts
// it shows are paid through the page, and the backend lowers them; a payment
// whose answer is lost is read back, never sent twice.
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

#include "await_task.h"
#include "backend_state.h"
#include "dev_backend_server.h"
#include "hang_wait.h"
#include "models/user.h"
#include "providers/auth_provider.h"
#include "providers/debt_payment_settlement.h"
#include "providers/late_watch.h"
#include "providers/provider_registry.h"
#include "providers/session_journal.h"
#include "screens/customers/customer_detail_screen.h"
#include "screens/customers/customer_detail_sidebar.h"
#include "screens/customers/debt_payment_sheet.h"
#include "services/api_service.h"
#include "services/app_config.h"
#include "services/credit_account_rules.h"
#include "services/http_client.h"
#include "utils/ordered_json.h"
#include "widgets/common/app_window.h"
#include "widgets/common/custom_text_field.h"
#include "widgets/common/modal_route.h"
#include "widgets/common/navigator.h"
#include "widgets/common/overlay_host.h"
#include "widgets/common/snack_bar.h"

using namespace std::chrono_literals;
using Fault = devbackend::DevBackendServer::Fault;

namespace {

constexpr qint64 kCustomer = 1;
constexpr qint64 kOpenSale = 5;  // the seed's one open credit sale of customer 1

// The credit account as the seller sees it, on the page or on the panel.
struct Account {
    QWidget* widget = nullptr;
    std::function<bool()> busy;
    std::function<QList<PendingSale>()> pending;
    // The longest wait for each reply from now on.
    std::function<void(std::chrono::milliseconds)> setTimeout;

    QPushButton* payButton() const {
        return widget->findChild<QPushButton*>(QStringLiteral("customerDetailPay"));
    }
};

Account openAccount(AppWindow& window, bool panel, int* changed) {
    Customer customer;
    customer.id = kCustomer;
    if (panel) {
        ModalRoute* route = openCustomerDetailPanel(window.navigator()->currentPage(), customer, {},
                                                    {}, [changed] { ++*changed; });
        auto* sidebar = route->findChild<CustomerDetailSidebar*>();
        sidebar->setRequestTimeout(kHangWait);
        return {sidebar, [sidebar] { return sidebar->isLoading() || sidebar->isPaying(); },
                [sidebar] { return sidebar->pendingSales(); },
                [sidebar](std::chrono::milliseconds wait) { sidebar->setRequestTimeout(wait); }};
    }
    auto* page = new CustomerDetailScreen(customer);
    page->setRequestTimeout(kHangWait);
    auto pushed = window.navigator()->push(page);
    Q_UNUSED(pushed);
    page->findChild<QTabBar*>(QStringLiteral("customerDetailTabs"))->setCurrentIndex(1);
    return {page, [page] { return page->isLoading() || page->isPaying(); },
            [page] { return page->pendingSales(); },
            [page](std::chrono::milliseconds wait) { page->setRequestTimeout(wait); }};
}

// The payment's answer never comes, so only its time-out ends the wait: the
// payment alone is sent with a short one, long enough for the request to
// reach the backend on a busy machine; the reads around it wait as long as a
// hang. The backend gives the reads their long wait back as the payment
// arrives.
constexpr auto kPaymentTimeout = 2s;
void timePaymentOut(devbackend::DevBackendServer& server, const Account& account, Fault fault,
                    int* posts) {
    account.setTimeout(kPaymentTimeout);
    server.setFaultSwitch([account, fault, posts](const QByteArray& method, const QString& path) {
        if (method != "POST" || !path.endsWith(QStringLiteral("/customer_credit")))
            return Fault::None;
        account.setTimeout(kHangWait);
        return ++*posts == 1 ? fault : Fault::None;
    });
}

void pay(AppWindow& window, const Account& account, const QString& typed) {
    QTest::mouseClick(account.payButton(), Qt::LeftButton);
    DebtPaymentSheet* sheet = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((sheet = window.findChild<DebtPaymentSheet*>()), kHangMs);
    sheet->findChild<CustomTextField*>(QStringLiteral("debtPaymentAmount"))->setText(typed);
    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("debtPaymentReceive")),
                      Qt::LeftButton);
}

// The message on screen: its text, or what a message of its own content says.
QString shownMessage(AppWindow& window) {
    SnackBarMessenger* messenger = window.overlayHost()->messenger();
    QWidget* current = messenger->currentSnackBar();
    if (!current) return {};
    if (auto* processed = current->findChild<QWidget*>(QStringLiteral("paymentProcessedMessage")))
        return processed->accessibleName();
    return messenger->currentText();
}

// A blank main window, shown, whose messages are written to `seen`.
void showWindow(AppWindow& window, QStringList* seen = nullptr) {
    window.resize(AppWindow::kWidth, AppWindow::kHeight);
    window.navigator()->setRoot(new QWidget);
    window.show();
    if (seen)
        QObject::connect(window.overlayHost()->messenger(), &SnackBarMessenger::snackBarShown,
                         &window, [&window, seen] { seen->append(shownMessage(window)); });
}

// The first debt payment sent meets `fault`; `posts` counts the payments.
void faultFirstPayment(devbackend::DevBackendServer& server, Fault fault, int* posts) {
    server.setFaultSwitch([fault, posts](const QByteArray& method, const QString& path) {
        if (method != "POST" || !path.endsWith(QStringLiteral("/customer_credit")))
            return Fault::None;
        return ++*posts == 1 ? fault : Fault::None;
    });
}

}  // namespace

class TestDevBackendCreditAccount : public QObject {
    Q_OBJECT

    std::unique_ptr<devbackend::DevBackendServer> m_server;
    // This till's journal, a file of the test's own.
    QTemporaryDir m_dir;
    std::unique_ptr<TillJournal> m_journal;

    void startTill() {
        setSessionJournal(nullptr);
        m_journal.reset();
        m_journal = std::make_unique<TillJournal>(m_dir.filePath(QStringLiteral("caixa.json")));
        setSessionJournal(m_journal.get());
    }
    // The seller waits past the grace.
    // How far this run's monotonic clock was moved ahead of the real one.
    static std::chrono::milliseconds& runAhead() {
        static std::chrono::milliseconds ahead{0};
        return ahead;
    }
    // The seller waits past the grace: on the wall clock, and on this run's
    // own clock, which times what this run sent.
    static void pastTheGrace() {
        const QDateTime later = QDateTime::currentDateTimeUtc().addMSecs(
            credit_account::kLatePaymentGrace.count() + 1000);
        credit_account::setLatePaymentClock([later] { return later; });
        runAhead() += credit_account::kLatePaymentGrace + std::chrono::seconds(1);
    }

    QString root() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server->port()); }

private slots:
    void init() {
        runAhead() = std::chrono::milliseconds(0);
        late_watch::setMonotonicClock([] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now().time_since_epoch()) +
                   runAhead();
        });
        for (const QString& name : QDir(m_dir.path()).entryList(QDir::Files))
            QFile::remove(m_dir.filePath(name));
        startTill();
        m_server = std::make_unique<devbackend::DevBackendServer>();
        QString error;
        QVERIFY2(m_server->loadSeedFile(QStringLiteral(QUORVEL_DEV_BACKEND_SEED), &error),
                 qPrintable(error));
        QVERIFY(m_server->listenLocal(0) != 0);
        AppConfig::setApiRoot(root() + QStringLiteral("/backend/api"));
        const QByteArray body = QJsonDocument(QJsonObject{{"email", "gerente@bompreco.dev"},
                                                          {"password", "gerente123"}})
                                    .toJson(QJsonDocument::Compact);
        const HttpResult r =
            awaitTask(HttpClient::send("POST", QUrl(root() + "/backend/api/simple_auth.php"),
                                       {{"Content-Type", "application/json"}}, body, 10s));
        const QJsonObject data = QJsonDocument::fromJson(r.body).object().value("data").toObject();
        QVERIFY(!data.value("token").toString().isEmpty());
        ApiService::setAuthToken(data.value("token").toString());
        ProviderRegistry::instance().registerProvider<AuthProvider>();
        QString parseError;
        ProviderRegistry::instance().get<AuthProvider>()->setCurrentUser(
            User::fromMap(OrderedJson::parse(
                QJsonDocument(data.value("user").toObject()).toJson(QJsonDocument::Compact),
                &parseError)));
    }
    void cleanup() {
        setSessionJournal(nullptr);
        m_journal.reset();
        credit_account::setLatePaymentClock({});
        late_watch::setMonotonicClock({});
        ProviderRegistry::instance().clear();
        ApiService::clearAuthToken();
        m_server.reset();
    }

    void debtsArePaidThroughThePage() {
        AppWindow window;
        window.resize(AppWindow::kWidth, AppWindow::kHeight);
        window.navigator()->setRoot(new QWidget);
        window.show();
        Customer customer;
        customer.id = 1;
        auto* page = new CustomerDetailScreen(customer);
        auto pushed = window.navigator()->push(page);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), kHangMs);
        QVERIFY(!page->pendingSales().isEmpty());
        QVERIFY(page->credit() && page->credit()->usedCredit.isPositive());

        QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("customerDetailPay")),
                          Qt::LeftButton);
        DebtPaymentSheet* sheet = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((sheet = window.findChild<DebtPaymentSheet*>()), kHangMs);
        auto* amount = sheet->findChild<CustomTextField*>(QStringLiteral("debtPaymentAmount"));
        amount->setText(QString::number(sheet->totalDebt().toDouble(), 'f', 2).replace(u'.', u','));
        QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("debtPaymentReceive")),
                          Qt::LeftButton);

        QTRY_VERIFY_WITH_TIMEOUT(
            page->pendingSales().isEmpty() && !page->isLoading() && !page->isPaying(), kHangMs);
        QTRY_COMPARE_WITH_TIMEOUT(page->credit() ? page->credit()->usedCredit.toDouble() : -1.0,
                                  0.0, kHangMs);
        QCOMPARE(page->findChild<QLabel*>(QStringLiteral("creditStatusText"))->text(),
                 QStringLiteral("EM DIA"));
        QVERIFY(!page->history().isEmpty());
    }

    // The backend records the payment and its answer never arrives (lost,
    // 500, past the time-out, cut): the account is read back and the payment
    // shows as made, once. Refused before it was handled: the first read is
    // not final (the payment could still be on its way), and only a read
    // past the grace shows it as not made, to be paid again.
    void unknownOutcomeIsReadBack_data() {
        QTest::addColumn<bool>("panel");
        QTest::addColumn<int>("fault");
        QTest::addColumn<bool>("whole");  // the whole debt, or R$ 30,37 of it
        QTest::addColumn<int>("recorded");
        QTest::addColumn<QString>("message");
        const QString paidOff = QStringLiteral("Pagamento processado!\n✓ 1 quitada");
        const QString part = QStringLiteral("Pagamento processado!\n✓ 0 quitadas\n◐ 1 parcial");
        QTest::newRow("page, answer lost, paid off")
            << false << int(Fault::DropAfterHandling) << true << 1 << paidOff;
        QTest::newRow("page, 500 after recording")
            << false << int(Fault::ServerError) << false << 1 << part;
        QTest::newRow("page, answer past the time-out")
            << false << int(Fault::NeverAnswer) << false << 1 << part;
        QTest::newRow("page, answer cut") << false << int(Fault::CutBody) << true << 1 << paidOff;
        QTest::newRow("page, refused before handling")
            << false << int(Fault::Refuse) << false << 0 << credit_account::kPaymentNotRecordedText;
        QTest::newRow("panel, answer lost")
            << true << int(Fault::DropAfterHandling) << false << 1 << part;
        QTest::newRow("panel, refused before handling")
            << true << int(Fault::Refuse) << true << 0 << credit_account::kPaymentNotRecordedText;
    }
    void unknownOutcomeIsReadBack() {
        QFETCH(bool, panel);
        QFETCH(int, fault);
        QFETCH(bool, whole);
        QFETCH(int, recorded);
        QFETCH(QString, message);
        int posts = 0;
        faultFirstPayment(*m_server, Fault(fault), &posts);
        AppWindow window;
        QStringList seen;
        showWindow(window, &seen);
        int changed = 0;
        const Account account = openAccount(window, panel, &changed);
        QTRY_VERIFY_WITH_TIMEOUT(!account.busy() && !account.pending().isEmpty(), kHangMs);
        const double owed = account.pending().first().remainingAmount.toDouble();
        const double amount = whole ? owed : 30.37;
        if (Fault(fault) == Fault::NeverAnswer)
            timePaymentOut(*m_server, account, Fault(fault), &posts);
        pay(window, account, QString::number(amount, 'f', 2).replace(u'.', u','));

        if (Fault(fault) == Fault::Refuse) {
            QTRY_COMPARE_WITH_TIMEOUT(shownMessage(window), credit_account::kPaymentNotYetSeenText,
                                      kHangMs);
            QTRY_VERIFY_WITH_TIMEOUT(
                account.payButton() && account.payButton()->isEnabled() &&
                    account.payButton()->text() == credit_account::kVerifyPaymentLabel,
                kHangMs);
            // The seller waits past the grace and reads again.
            pastTheGrace();
            QTest::mouseClick(account.payButton(), Qt::LeftButton);
        }
        QTRY_COMPARE_WITH_TIMEOUT(shownMessage(window), message, kHangMs);
        QVERIFY(seen.contains(credit_account::kConfirmingPaymentText));
        QTRY_VERIFY_WITH_TIMEOUT(!account.busy(), kHangMs);
        QCOMPARE(posts, 1);
        const devbackend::Sale& sale = m_server->state().sales[kOpenSale];
        QCOMPARE(sale.payments.size(), recorded);
        if (recorded) QCOMPARE(sale.payments.first().amount, amount);
        // What is still owed can be paid: no payment waits to be confirmed.
        if (sale.remainingAmount() > 0) {
            QTRY_VERIFY_WITH_TIMEOUT(account.payButton() && account.payButton()->isEnabled(),
                                     kHangMs);
            QVERIFY(account.payButton()->text().startsWith(QStringLiteral("Pagar Venda: ")));
        } else {
            QVERIFY(!account.payButton());
        }
        if (panel) QCOMPARE(changed, recorded);
    }

    // A payment the network delivers twice, its first answer received: the
    // account read afterwards shows two equal payments and the seller is
    // told what to look at; nothing is undone. Paying the whole debt cannot
    // be carried out twice (the sale is no longer open): nothing to tell.
    void paymentDeliveredTwiceIsTold_data() {
        QTest::addColumn<bool>("panel");
        QTest::addColumn<bool>("whole");
        QTest::newRow("page, part of the debt") << false << false;
        QTest::newRow("panel, part of the debt") << true << false;
        QTest::newRow("page, the whole debt") << false << true;
    }
    void paymentDeliveredTwiceIsTold() {
        QFETCH(bool, panel);
        QFETCH(bool, whole);
        int posts = 0;
        faultFirstPayment(*m_server, Fault::DeliveredTwice, &posts);
        AppWindow window;
        QStringList seen;
        showWindow(window, &seen);
        // The copy is named by its record: the second payment on the sale.
        const auto told = [&] {
            const QList<devbackend::SalePayment>& records =
                m_server->state().sales[kOpenSale].payments;
            if (records.size() < 2) return false;
            const QString copy =
                QStringLiteral(
                    "O pagamento de R$ 30,37 foi registrado duas vezes pelo servidor: "
                    "a cópia é o pagamento #%1 (R$ %2, venda #%3).")
                    .arg(records[1].id)
                    .arg(QString::number(records[1].amount, 'f', 2).replace(u'.', u','))
                    .arg(kOpenSale);
            for (const QString& text : std::as_const(seen))
                if (text.startsWith(copy)) return true;
            return false;
        };
        int changed = 0;
        const Account account = openAccount(window, panel, &changed);
        QTRY_VERIFY_WITH_TIMEOUT(!account.busy() && !account.pending().isEmpty(), kHangMs);
        const double owed = account.pending().first().remainingAmount.toDouble();
        pay(window, account,
            whole ? QString::number(owed, 'f', 2).replace(u'.', u',') : QStringLiteral("30,37"));
        QTRY_VERIFY_WITH_TIMEOUT(posts == 1 && !account.busy(), kHangMs);
        const devbackend::Sale& sale = m_server->state().sales[kOpenSale];
        QCOMPARE(sale.payments.size(), whole ? 1 : 2);
        if (whole) {
            QTRY_VERIFY_WITH_TIMEOUT(!seen.isEmpty(), kHangMs);
            QVERIFY2(!told(), qPrintable(seen.join(" | ")));
        } else {
            QTRY_VERIFY2_WITH_TIMEOUT(told(), qPrintable(seen.join(" | ")), kHangMs);
        }
    }

    // The answer is lost and the account cannot be read back: nothing can be
    // paid until a read shows what became of the payment.
    void unreadOutcomeKeepsPayingShut_data() {
        QTest::addColumn<bool>("panel");
        QTest::newRow("page") << false;
        QTest::newRow("panel") << true;
    }
    void unreadOutcomeKeepsPayingShut() {
        QFETCH(bool, panel);
        int posts = 0;
        bool readsFail = false;
        m_server->setFaultSwitch([&](const QByteArray& method, const QString& path) {
            if (method == "GET" && readsFail) return Fault::ServerError;
            if (method != "POST" || !path.endsWith(QStringLiteral("/customer_credit")))
                return Fault::None;
            readsFail = true;
            ++posts;
            return Fault::DropAfterHandling;
        });
        AppWindow window;
        window.resize(AppWindow::kWidth, AppWindow::kHeight);
        window.navigator()->setRoot(new QWidget);
        window.show();
        int changed = 0;
        const Account account = openAccount(window, panel, &changed);
        QTRY_VERIFY_WITH_TIMEOUT(!account.busy() && !account.pending().isEmpty(), kHangMs);
        pay(window, account, QStringLiteral("30,37"));

        QTRY_COMPARE_WITH_TIMEOUT(shownMessage(window), credit_account::kPaymentUnconfirmedText,
                                  kHangMs);
        QTRY_VERIFY_WITH_TIMEOUT(!account.busy(), kHangMs);
        QPushButton* verify = account.payButton();
        QVERIFY(verify);
        QCOMPARE(verify->text(), credit_account::kVerifyPaymentLabel);
        // Open sales that could not be read are not shown as nothing owed.
        if (QLabel* line = account.widget->findChild<QLabel*>(QStringLiteral("salesEmptyLine")))
            QCOMPARE(line->text(), credit_account::kPendingUnreadText);
        // Pressed while the backend still cannot be read: it reads, never pays.
        QTest::mouseClick(verify, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!account.busy(), kHangMs);
        QTRY_COMPARE_WITH_TIMEOUT(account.payButton()->text(), credit_account::kVerifyPaymentLabel,
                                  kHangMs);
        QVERIFY(!window.findChild<DebtPaymentSheet*>());

        readsFail = false;
        QTest::mouseClick(account.payButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(
            shownMessage(window),
            QStringLiteral("Pagamento processado!\n✓ 0 quitadas\n◐ 1 parcial"), kHangMs);
        QTRY_VERIFY_WITH_TIMEOUT(!account.busy(), kHangMs);
        QVERIFY(account.payButton()->text().startsWith(QStringLiteral("Pagar Venda: ")));
        QVERIFY(account.payButton()->isEnabled());
        QCOMPARE(posts, 1);
        QCOMPARE(m_server->state().sales[kOpenSale].payments.size(), 1);
        if (panel) QCOMPARE(changed, 1);
    }

    // Two tills take R$ 20,00 each from the customer; this till's request
    // never arrives, the other's does. The debt went down by R$ 20,00, but
    // no record bears this till's reference: it is not told "processado",
    // and past the grace it is told the payment was not recorded.
    void otherTillsPaymentIsNotThisOne_data() {
        QTest::addColumn<bool>("panel");
        QTest::newRow("page") << false;
        QTest::newRow("panel") << true;
    }
    void otherTillsPaymentIsNotThisOne() {
        QFETCH(bool, panel);
        int posts = 0;
        m_server->setFaultSwitch([&posts](const QByteArray& method, const QString& path) {
            if (method != "POST" || !path.endsWith(QStringLiteral("/customer_credit")))
                return Fault::None;
            return ++posts == 2 ? Fault::Refuse : Fault::None;
        });
        AppWindow window;
        QStringList seen;
        showWindow(window, &seen);
        int changed = 0;
        const Account account = openAccount(window, panel, &changed);
        QTRY_VERIFY_WITH_TIMEOUT(!account.busy() && !account.pending().isEmpty(), kHangMs);
        // The other till, its own journal, pays first.
        TillJournal other(m_dir.filePath(QStringLiteral("outro-caixa.json")));
        const debt_payment::Attempt theirs = awaitTask(debt_payment::pay(
            other, CustomerService(kHangWait), kCustomer, QString(), {kOpenSale},
            Money::fromCents(2000), PaymentMethod::Cash, QString(), debt_payment::clockNow()));
        QCOMPARE(int(theirs.kind), int(debt_payment::Attempt::Kind::Answered));

        pay(window, account, QStringLiteral("20,00"));
        QTRY_COMPARE_WITH_TIMEOUT(shownMessage(window), credit_account::kPaymentNotYetSeenText,
                                  kHangMs);
        QTRY_VERIFY_WITH_TIMEOUT(!account.busy(), kHangMs);
        QCOMPARE(account.payButton()->text(), credit_account::kVerifyPaymentLabel);
        pastTheGrace();
        QTest::mouseClick(account.payButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(shownMessage(window), credit_account::kPaymentNotRecordedText,
                                  kHangMs);
        for (const QString& text : std::as_const(seen))
            QVERIFY2(!text.startsWith(QStringLiteral("Pagamento processado!")), qPrintable(text));
        QCOMPARE(m_server->state().sales[kOpenSale].payments.size(), 1);
        QCOMPARE(posts, 2);
    }

    // The request is carried out only after the grace, once the seller was
    // told it was not recorded: the next "Receber" looks for it first,
    // finds it and sends nothing.
    void paymentLandingPastTheGraceIsNotSentAgain() {
        int posts = 0;
        // Held until the test lets it land: past the time-out, the read-back
        // and the grace, whatever the machine's pace.
        m_server->setHeldDelay(QString(), 24 * 3600 * 1000);
        AppWindow window;
        QStringList seen;
        showWindow(window, &seen);
        int changed = 0;
        const Account account = openAccount(window, false, &changed);
        QTRY_VERIFY_WITH_TIMEOUT(!account.busy() && !account.pending().isEmpty(), kHangMs);
        timePaymentOut(*m_server, account, Fault::HeldLate, &posts);
        pay(window, account, QStringLiteral("20,00"));
        QTRY_COMPARE_WITH_TIMEOUT(shownMessage(window), credit_account::kPaymentNotYetSeenText,
                                  kHangMs);
        QTRY_VERIFY_WITH_TIMEOUT(!account.busy(), kHangMs);
        pastTheGrace();
        QTest::mouseClick(account.payButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(shownMessage(window), credit_account::kPaymentNotRecordedText,
                                  kHangMs);
        QCOMPARE(m_server->heldRequests(), 1);  // still on its way when told
        m_server->carryOutHeldNow();
        QCOMPARE(m_server->heldRequests(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(
            !account.busy() && account.payButton() &&
                account.payButton()->text().startsWith(QStringLiteral("Pagar Venda: ")),
            kHangMs);
        pay(window, account, QStringLiteral("20,00"));
        QTRY_VERIFY_WITH_TIMEOUT(
            shownMessage(window).contains(QStringLiteral("chegou ao servidor depois e está "
                                                         "registrado")),
            kHangMs);
        QVERIFY(shownMessage(window).endsWith(QStringLiteral("Não o receba de novo.")));
        QTRY_VERIFY_WITH_TIMEOUT(!account.busy(), kHangMs);
        QCOMPARE(posts, 1);
        QCOMPARE(m_server->state().sales[kOpenSale].payments.size(), 1);
    }

    // The unconfirmed payment lives in the till's journal, not in the page:
    // leaving and opening the account again inside the grace, or a new
    // program on the same journal, still reads before anything is paid.
    void unconfirmedPaymentOutlivesThePage_data() {
        QTest::addColumn<bool>("restart");
        QTest::addColumn<bool>("panel");
        QTest::newRow("page left and opened again") << false << false;
        QTest::newRow("panel closed and opened again") << false << true;
        QTest::newRow("program restarted") << true << false;
    }
    void unconfirmedPaymentOutlivesThePage() {
        QFETCH(bool, restart);
        QFETCH(bool, panel);
        int posts = 0;
        faultFirstPayment(*m_server, Fault::Refuse, &posts);
        int changed = 0;
        {
            AppWindow window;
            showWindow(window);
            const Account account = openAccount(window, panel, &changed);
            QTRY_VERIFY_WITH_TIMEOUT(!account.busy() && !account.pending().isEmpty(), kHangMs);
            pay(window, account, QStringLiteral("20,00"));
            QTRY_COMPARE_WITH_TIMEOUT(shownMessage(window), credit_account::kPaymentNotYetSeenText,
                                      kHangMs);
            QTRY_VERIFY_WITH_TIMEOUT(!account.busy(), kHangMs);
        }
        if (restart) startTill();
        AppWindow window;
        QStringList seen;
        showWindow(window, &seen);
        const Account again = openAccount(window, panel, &changed);
        QTRY_VERIFY_WITH_TIMEOUT(!again.busy() && again.payButton(), kHangMs);
        QCOMPARE(again.payButton()->text(), credit_account::kVerifyPaymentLabel);
        QTRY_COMPARE_WITH_TIMEOUT(shownMessage(window), credit_account::kPaymentNotYetSeenText,
                                  kHangMs);
        pastTheGrace();
        QTest::mouseClick(again.payButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(shownMessage(window), credit_account::kPaymentNotRecordedText,
                                  kHangMs);
        QTRY_VERIFY_WITH_TIMEOUT(
            !again.busy() && again.payButton()->text().startsWith(QStringLiteral("Pagar Venda: ")),
            kHangMs);
        QCOMPARE(posts, 1);
    }
};

QTEST_MAIN(TestDevBackendCreditAccount)
#include "tst_dev_backend_credit_account.moc"
