// Settling debt payments where the seller meets them: the account page and
// panel receive through the till journal, the start tells what a stopped
// program left, and nothing leaves the journal before the seller has seen it.
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "await_task.h"
#include "customer_fixture.h"
#include "models/user.h"
#include "providers/auth_provider.h"
#include "providers/debt_payment_settlement.h"
#include "providers/late_watch.h"
#include "providers/provider_registry.h"
#include "providers/session_journal.h"
#include "screens/customers/customer_detail_screen.h"
#include "screens/customers/customer_detail_sidebar.h"
#include "screens/customers/debt_payment_news.h"
#include "screens/customers/debt_payment_sheet.h"
#include "services/credit_account_rules.h"
#include "utils/attempt_reference.h"
#include "utils/ordered_json.h"
#include "utils/outcome.h"
#include "widgets/common/modal_route.h"
#include "window_fixture.h"

using namespace customers_test;
using namespace std::chrono_literals;

namespace {

// Tests drive the customer account page and side panel through receiving a debt payment, against a
// fake backend whose replies each test sets and a till journal file kept in a temporary directory.
// SettlingFixture signs a user in, ties the late-watch monotonic clock to its own `run` value,
// opens the journal and answers every request from its fields. Each test then checks the journal's
// entries and its bytes on disk, the requests counted by method and action, and the snackbar
// messages the window asked for. kRef is the reference that journal entries from earlier runs
// carry, and that the history payment carries when the start-up check must match it.
const QString kRef = QStringLiteral("5997f196615b");

// Customer reply: 120 pending over 2 sales, against a limit of 500.
QByteArray customerJson() {
    return R"({"success":true,"customer":{"id":5,"name":"Maria Oliveira","credit_limit":500,"pending_debt":120,"pending_sales_count":2}})";
}
// Credit reply consistent with the customer: 500 limit minus 120 used leaves 380 available.
QByteArray creditJson() {
    return R"({"success":true,"data":{"credit":{"credit_limit":500,"used_credit":120,"available_credit":380}}})";
}
// Sale 11 with 70 left and sale 12 with 50 left, which sum to the 120 pending debt.
QByteArray pendingJson() {
    return R"({"success":true,"data":{"pending_sales":[{"id":11,"remaining_amount":70},{"id":12,"remaining_amount":50}]}})";
}
// The purchases, with a payment record of R$ 30,00 bearing `reference` when given.
QByteArray historyJson(const QString& reference = {}) {
    // With no reference the payments array stays empty, so the purchases show no payment at all;
    // with one, a single payment of 30 on sale 11 whose notes carry it.
    const QString payments =
        reference.isEmpty()
            ? QString()
            : QStringLiteral(
                  R"json({"id":77,"sale_id":11,"amount":30,"payment_method":"dinheiro","notes":"(ref. %1)","created_at":"2026-12-01T10:00:00"})json")
                  .arg(reference);
    // Only sale 11 is listed, 70 due and nothing paid; %1 takes the payment entry or nothing.
    return QStringLiteral(
               R"({"success":true,"data":{"sales_history":[{"id":11,"final_amount":70,"total_paid":0,"remaining_amount":70,"payments":[%1]}]}})")
        .arg(payments)
        .toUtf8();
}

// The account's endpoints, answered from what the test sets.
class SettlingFixture : public CustomerFixture {
public:
    // An owner is signed in here so payments are not refused as signed out; signOut later removes
    // that user on purpose.
    SettlingFixture() {
        ProviderRegistry::instance().registerProvider<AuthProvider>();
        ProviderRegistry::instance().get<AuthProvider>()->setCurrentUser(
            User::fromMap(OrderedJson::parse(
                R"({"id":7,"name":"Ana","email":"ana@loja.com","user_type":"owner"})")));
        // The lambda captures `this`, so a test that adds to `run` moves late_watch's clock
        // without waiting.
        late_watch::setMonotonicClock([this] { return run; });
        startTill();
        // Order matters: any path ending in customers.php is answered first whatever its method,
        // then every POST, then GETs by action; any other action, sales_history included, gets
        // `history`.
        session.backend.setFallback([this](const RecordedRequest& r) {
            if (r.path.endsWith(QStringLiteral("customers.php")))
                return FakeReply::json(200, customerJson());
            if (r.method == "POST") {
                // onPost runs before the reply is returned, so a test sees the journal exactly as
                // it stood when the backend received the payment.
                if (onPost) onPost(r);
                return postReply;
            }
            const QString action = actionOf(r);
            if (action == u"check_credit") return FakeReply::json(200, creditJson());
            if (action == u"pending_sales") return FakeReply::json(200, pendingJson());
            // onHistory likewise runs before the history reply, so it observes the journal at each
            // account read.
            if (onHistory) onHistory();
            return history;
        });
    }
    // The journal is unhooked and both clocks restored before the window and journal are
    // destroyed, so nothing still running reaches a freed journal or a test clock; the registry is
    // cleared last.
    ~SettlingFixture() {
        setSessionJournal(nullptr);
        credit_account::setLatePaymentClock({});
        late_watch::setMonotonicClock({});
        window.reset();
        journal.reset();
        ProviderRegistry::instance().clear();
    }

    // A till starts (again) over the journal file.
    void startTill() {
        // The global pointer is cleared before the old journal is destroyed, so it never points at
        // freed memory; the new TillJournal opens the same file, so it finds what a restarted
        // program would find.
        setSessionJournal(nullptr);
        journal.reset();
        journal = std::make_unique<TillJournal>(dir.filePath(QStringLiteral("caixa.json")));
        setSessionJournal(journal.get());
    }
    // Its window, new.
    void newWindow() {
        // Messages are cleared so the list holds only what this window asks to show.
        window = std::make_unique<AppWindow>();
        window->resize(AppWindow::kWidth, AppWindow::kHeight);
        messages.clear();
        QObject::connect(window->overlayHost()->messenger(), &SnackBarMessenger::snackBarRequested,
                         window.get(), [this](const QString& text, const QColor& colour) {
                             messages.append({text, colour});
                         });
    }

    // Returns the value of the first `action` query parameter, or an empty string when there is
    // none.
    static QString actionOf(const RecordedRequest& r) {
        for (const auto& [k, v] : r.query())
            if (k == u"action") return v;
        return {};
    }
    // Counts every recorded POST, which is how the tests tell whether a payment was sent.
    int posts() const {
        int n = 0;
        for (const RecordedRequest& r : session.backend.requests()) n += r.method == "POST";
        return n;
    }
    // Counts only GET reads whose action is sales_history, the re-reads the account makes of the
    // purchases.
    int historyReads() const {
        int n = 0;
        for (const RecordedRequest& r : session.backend.requests())
            n += r.method == "GET" && actionOf(r) == u"sales_history";
        return n;
    }
    // Reads the journal's bytes from the file itself, empty if it cannot be opened, so tests check
    // what survives a stop rather than memory.
    QByteArray onDisk() const {
        QFile file(journal->tillFilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // A payment of customer 5 an earlier run sent `ago` before now.
    TillJournal::DebtPayment earlier(std::chrono::milliseconds ago) const {
        // Built as an earlier run would leave it: 30,00 over both pending sales, notes carrying
        // kRef as the sent request would, and sentAt set back on the wall clock, e.g.
        // earlier(1min) gives one minute before now.
        TillJournal::DebtPayment p;
        p.customerId = 5;
        p.customerName = QStringLiteral("Maria Oliveira");
        p.saleIds = {11, 12};
        p.amount = Money::fromCents(3000);
        p.method = QStringLiteral("dinheiro");
        p.reference = kRef;
        p.notes = attempt_reference::appendTo(QString(), kRef);
        p.sentAt = QDateTime::currentDateTimeUtc().addMSecs(-ago.count());
        return p;
    }

    // The task push returns is kept in `pushed` so it outlives this call while the page stays
    // open.
    CustomerDetailScreen* openPage() {
        showSection();
        auto* page = new CustomerDetailScreen(customer());
        pushed.emplace(navigator()->push(page));
        return page;
    }
    CustomerDetailSidebar* openPanel() {
        // The panel gets no-op callbacks; the sidebar is looked up inside the route and is null if
        // absent.
        ModalRoute* route = openCustomerDetailPanel(
            showSection(), customer(), [] {}, {}, [] {});
        return route->findChild<CustomerDetailSidebar*>();
    }
    static Customer customer() {
        Customer c;
        c.id = 5;
        c.name = QStringLiteral("Maria Oliveira");
        return c;
    }
    QWidget* notice() const {
        // Searched by object name across the whole window, so it is null whenever the notice is
        // not open.
        return window->findChild<QWidget*>(QStringLiteral("debtPaymentNewsDialog"));
    }
    QString noticeText() const {
        QWidget* n = notice();
        // Empty when there is no notice or it has no message label.
        QLabel* text = n ? n->findChild<QLabel*>(QStringLiteral("alertDialogMessage")) : nullptr;
        return text ? text->text() : QString();
    }
    void pressUnderstood() const {
        // Every button labelled "Entendi" is clicked; the notice must be open, since notice() is
        // dereferenced unchecked.
        for (QPushButton* b : notice()->findChildren<QPushButton*>())
            if (b->text() == u"Entendi") QTest::mouseClick(b, Qt::LeftButton);
    }

    // Removed with the fixture; the journal file lives inside it.
    QTemporaryDir dir;
    std::unique_ptr<TillJournal> journal;
    // Monotonic time handed to late_watch; tests add to it to let time pass.
    std::chrono::milliseconds run{10'000'000};
    // By default the purchases show no payment.
    FakeReply history = FakeReply::json(200, historyJson());
    // Default answer: 10 paid on sale 11 and nothing of the payment left over.
    FakeReply postReply = FakeReply::json(
        200,
        R"({"success":true,"data":{"processed_sales":[{"sale_id":11,"amount_paid":10,"status":"partial"}],"remaining_payment":0}})");
    std::function<void(const RecordedRequest&)> onPost;
    std::function<void()> onHistory;
    std::optional<QCoro::Task<QVariant>> pushed;
};

// Nobody signed in any more.
void signOut() {
    // Clearing the registry drops the provider with its user; the fresh provider has no current
    // user.
    ProviderRegistry::instance().clear();
    ProviderRegistry::instance().registerProvider<AuthProvider>();
}

// Opens the sheet from the account's pay button, waits up to 3 s for it anywhere in the window,
// types the amount and presses receive; it returns without waiting for the answer.
void pay(QWidget* root, const QString& amount) {
    QTest::mouseClick(child<QPushButton>(root, QStringLiteral("customerDetailPay")),
                      Qt::LeftButton);
    DebtPaymentSheet* sheet = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((sheet = root->window()->findChild<DebtPaymentSheet*>()), 3000);
    retype(field(sheet, QStringLiteral("debtPaymentAmount")), amount);
    QTest::mouseClick(child<QPushButton>(sheet, QStringLiteral("debtPaymentReceive")),
                      Qt::LeftButton);
}

}  // namespace

// Qt test class whose slots each build their own SettlingFixture, so no journal, window or clock
// setting carries from one test to the next.
class TestDebtPaymentSettling : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { setUpLook(); }

    // At the moment the backend receives the payment, the journal file
    // already holds it, by the reference the request carries.
    void paymentIsOnDiskBeforeItLeaves() {
        SettlingFixture f;
        QByteArray atArrival;
        QString sentReference;
        // Both the reference the request carries and the file's bytes are captured at the instant
        // of arrival.
        f.onPost = [&](const RecordedRequest& r) {
            sentReference = attempt_reference::of(r.jsonBody().value("notes").toString());
            atArrival = f.onDisk();
        };
        CustomerDetailScreen* page = f.openPage();
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), 5000);
        pay(page, QStringLiteral("10"));
        QTRY_COMPARE_WITH_TIMEOUT(f.posts(), 1, 5000);
        // The reference sent has kRef's length of 12 characters.
        QCOMPARE(sentReference.size(), 12);
        QVERIFY2(atArrival.contains(sentReference.toUtf8()), atArrival.constData());
        // Answered and shown: it leaves.
        QTRY_VERIFY_WITH_TIMEOUT(f.journal->debtPayments().isEmpty(), 5000);
        QVERIFY(!f.onDisk().contains(sentReference.toUtf8()));
    }

    // The clock is moved a day ahead while the payment is in flight and its
    // answer is lost: 1.5 s after sending it is not yet "not recorded".
    void clockMovedADayAheadInFlight() {
        SettlingFixture f;
        // A 500 loses the answer; at arrival the wall clock jumps a day while the monotonic clock
        // moves only 1.5 s.
        f.postReply = FakeReply::json(500, "{}");
        f.onPost = [&](const RecordedRequest&) {
            const QDateTime dayAhead = QDateTime::currentDateTimeUtc().addDays(1);
            credit_account::setLatePaymentClock([dayAhead] { return dayAhead; });
            f.run += 1500ms;
        };
        CustomerDetailScreen* page = f.openPage();
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), 5000);
        pay(page, QStringLiteral("10"));
        // Two reads: the page's first load and the check made after the lost answer.
        QTRY_COMPARE_WITH_TIMEOUT(f.historyReads(), 2, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading() && !page->isPaying(), 5000);
        // The payment is reported as not yet seen, not as not recorded, so the day on the wall
        // clock did not count against it.
        QTRY_COMPARE_WITH_TIMEOUT(f.lastMessage(), credit_account::kPaymentNotYetSeenText, 3000);
        QVERIFY(page->awaitsPaymentCheck());
        QCOMPARE(f.journal->debtPayments().size(), 1);
        QVERIFY(!f.journal->debtPayments().first().givenUp);
        // Past the grace on the run's own clock, the next read gives it up.
        f.run += credit_account::kLatePaymentGrace;
        QTest::mouseClick(child<QPushButton>(page, QStringLiteral("customerDetailPay")),
                          Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(f.lastMessage(), credit_account::kPaymentNotRecordedText, 5000);
        QCOMPARE(f.posts(), 1);
    }

    // An unconfirmed payment in the journal and the purchases unreadable:
    // "Receber" sends nothing, inside the grace and past it, on the page and
    // on the panel; the seller reads why.
    void receiveIsHeldWhileTheAccountIsUnread_data() {
        QTest::addColumn<bool>("panel");
        QTest::addColumn<int>("agoSeconds");
        QTest::newRow("page, inside the grace") << false << 60;
        QTest::newRow("page, past the grace") << false << 240;
        QTest::newRow("panel, inside the grace") << true << 60;
        QTest::newRow("panel, past the grace") << true << 240;
    }
    void receiveIsHeldWhileTheAccountIsUnread() {
        QFETCH(bool, panel);
        QFETCH(int, agoSeconds);
        SettlingFixture f;
        // The purchases reply fails, so the account cannot be checked for the journaled payment.
        f.history = FakeReply::json(500, "{}");
        f.journal->putDebtPayment(f.earlier(std::chrono::seconds(agoSeconds)));
        const DebtPaymentChoice choice{Money::fromCents(1000), PaymentMethod::Cash, {}};
        QWidget* account = nullptr;
        if (panel) {
            CustomerDetailSidebar* p = f.openPanel();
            QTRY_VERIFY_WITH_TIMEOUT(!p->isLoading(), 5000);
            QVERIFY(p->awaitsPaymentCheck());
            // Both receive paths are called directly, bypassing the button, to show that neither
            // sends while the check is owed.
            awaitTask(p->_receivePaymentTotal());
            awaitTask(p->_processMultiplePayments(choice));
            account = p;
        } else {
            CustomerDetailScreen* p = f.openPage();
            QTRY_VERIFY_WITH_TIMEOUT(!p->isLoading(), 5000);
            QVERIFY(p->awaitsPaymentCheck());
            awaitTask(p->_receivePaymentTotal());
            awaitTask(p->_processMultiplePayments(choice));
            account = p;
        }
        auto* button = child<QPushButton>(account, QStringLiteral("customerDetailPay"));
        // The pay button is relabelled to ask for verification; pressing it re-reads the purchases
        // and opens no sheet.
        QCOMPARE(button->text(), credit_account::kVerifyPaymentLabel);
        const int reads = f.historyReads();
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(f.historyReads(), reads + 1, 5000);
        QVERIFY(!f.window->findChild<DebtPaymentSheet*>());
        QCOMPARE(f.posts(), 0);
        QCOMPARE(f.journal->debtPayments().size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(f.lastMessage(), credit_account::kPaymentUnconfirmedText, 3000);
    }

    // A payment given up as not recorded is still watched (it may land
    // late); the purchases cannot be read when "Receber" is pressed: nothing
    // is sent, since it may have landed meanwhile, and the seller reads why.
    void receiveIsHeldWhileAGivenUpPaymentCannotBeLookedFor_data() {
        QTest::addColumn<bool>("panel");
        QTest::newRow("page") << false;
        QTest::newRow("panel") << true;
    }
    void receiveIsHeldWhileAGivenUpPaymentCannotBeLookedFor() {
        QFETCH(bool, panel);
        SettlingFixture f;
        // Ten minutes old, already given up, and read once since.
        TillJournal::DebtPayment watched = f.earlier(std::chrono::minutes(10));
        watched.givenUp = true;
        watched.readsSince = 1;
        f.journal->putDebtPayment(watched);
        const DebtPaymentChoice choice{Money::fromCents(1000), PaymentMethod::Cash, {}};
        f.history = FakeReply::json(500, "{}");
        if (panel) {
            CustomerDetailSidebar* p = f.openPanel();
            QTRY_VERIFY_WITH_TIMEOUT(!p->isLoading(), 5000);
            // A given-up entry does not put the account in the awaiting-check state, yet sending
            // is still held.
            QVERIFY(!p->awaitsPaymentCheck());
            awaitTask(p->_processMultiplePayments(choice));
        } else {
            CustomerDetailScreen* p = f.openPage();
            QTRY_VERIFY_WITH_TIMEOUT(!p->isLoading(), 5000);
            QVERIFY(!p->awaitsPaymentCheck());
            awaitTask(p->_processMultiplePayments(choice));
        }
        QCOMPARE(f.posts(), 0);
        QCOMPARE(f.journal->debtPayments().size(), 1);
        QVERIFY(f.journal->debtPayments().first().givenUp);
        // Matched on the message's start; R$ 30,00 is the amount earlier() sets.
        const auto toldWhy = [&f] {
            return std::any_of(f.messages.cbegin(), f.messages.cend(), [](const auto& m) {
                return m.text.startsWith(
                    QStringLiteral("Nada foi enviado: não foi possível ler as compras do cliente "
                                   "para conferir se o pagamento de R$ 30,00"));
            });
        };
        QTRY_VERIFY_WITH_TIMEOUT(toldWhy(), 3000);
    }

    // The seller has seen the answer ("Pagamento processado!"): from then on
    // the payment is kept only to look for a copy the network made of it,
    // never told again, and it leaves once the account read after it shows
    // none.
    void answeredPaymentLeavesOnceShown() {
        SettlingFixture f;
        bool posted = false;
        // Each history read after posting records a copy of the journal as it stood then.
        QList<QList<TillJournal::DebtPayment>> keptAtRead;
        f.onPost = [&](const RecordedRequest&) { posted = true; };
        f.onHistory = [&] {
            if (posted) keptAtRead.append(f.journal->debtPayments());
        };
        CustomerDetailScreen* page = f.openPage();
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), 5000);
        pay(page, QStringLiteral("10"));
        QTRY_COMPARE_WITH_TIMEOUT(f.posts(), 1, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!keptAtRead.isEmpty(), 5000);
        QCOMPARE(keptAtRead.first().size(), 1);
        // At the first read after posting the entry is still kept, marked Shown; it goes once that
        // read finds no copy.
        QCOMPARE(keptAtRead.first().first().found, TillJournal::DebtPayment::Found::Shown);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading() && !page->isPaying(), 5000);
        QVERIFY(f.journal->debtPayments().isEmpty());
    }

    // Signed out, the page and the panel alike say why nothing was sent.
    void signedOutPaymentIsSaid_data() {
        QTest::addColumn<bool>("panel");
        QTest::newRow("page") << false;
        QTest::newRow("panel") << true;
    }
    void signedOutPaymentIsSaid() {
        QFETCH(bool, panel);
        SettlingFixture f;
        const DebtPaymentChoice choice{Money::fromCents(1000), PaymentMethod::Cash, {}};
        if (panel) {
            CustomerDetailSidebar* p = f.openPanel();
            QTRY_VERIFY_WITH_TIMEOUT(!p->isLoading(), 5000);
            // Signing out after loading lets the account load with a user and fail only at
            // payment.
            signOut();
            awaitTask(p->_processMultiplePayments(choice));
        } else {
            CustomerDetailScreen* p = f.openPage();
            QTRY_VERIFY_WITH_TIMEOUT(!p->isLoading(), 5000);
            signOut();
            awaitTask(p->_processMultiplePayments(choice));
        }
        QTRY_COMPARE_WITH_TIMEOUT(
            f.lastMessage(),
            QStringLiteral("Erro ao processar pagamentos: Exception: Usuário não autenticado"),
            3000);
        QCOMPARE(f.posts(), 0);
    }

    // The program stops with the start-up notice open: what it named is
    // still in the journal, on disk, and the next start tells it again; only
    // "Entendi" lets it go. A click beside the notice does not close it.
    void startupFindingStaysUntilUnderstood() {
        SettlingFixture f;
        // The purchases hold a payment with kRef, so the start-up check finds the one-minute-old
        // entry recorded.
        f.history = FakeReply::json(200, historyJson(kRef));
        f.journal->putDebtPayment(f.earlier(1min));
        f.showSection();
        // The settle coroutine runs detached, so the test waits on the notice rather than on the
        // task.
        startDetached(settleDebtPaymentsAtStart(f.navigator()->currentPage()), QStringLiteral("t"));
        QTRY_VERIFY_WITH_TIMEOUT(f.notice(), 5000);
        const QString first = f.noticeText();
        QVERIFY2(first.contains(QStringLiteral("foi registrado. Não o receba de novo.")),
                 qPrintable(first));
        QVERIFY(f.onDisk().contains(kRef.toUtf8()));
        // A click near the window's bottom-left corner, beside the notice, followed by event
        // processing; the notice must still be there.
        QTest::mouseClick(f.window.get(), Qt::LeftButton, {}, QPoint(5, f.window->height() - 5));
        QCoreApplication::processEvents();
        QVERIFY(f.notice());

        // The program stops; it starts again.
        f.window.reset();
        // What waited on the notice hears that it went, unread.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        // The new journal reads the same file, so the entry is still present: only "Entendi"
        // removes it.
        f.startTill();
        f.newWindow();
        f.showSection();
        QCOMPARE(f.journal->debtPayments().size(), 1);
        startDetached(settleDebtPaymentsAtStart(f.navigator()->currentPage()), QStringLiteral("t"));
        QTRY_VERIFY_WITH_TIMEOUT(f.notice(), 5000);
        // The second start says exactly what the first said.
        QCOMPARE(f.noticeText(), first);
        QCOMPARE(f.journal->debtPayments().size(), 1);
        f.pressUnderstood();
        // After "Entendi" the entry leaves memory and then the file.
        QTRY_VERIFY_WITH_TIMEOUT(f.journal->debtPayments().isEmpty(), 3000);
        QVERIFY(!f.onDisk().contains(kRef.toUtf8()));
    }

    void noChangeSaidBelowTheDebt_data() {
        // Three window sizes over which the mismatch answer must be read whole.
        QTest::addColumn<QSize>("size");
        QTest::newRow("900x600") << QSize(900, 600);
        QTest::newRow("1366x768") << QSize(1366, 768);
        QTest::newRow("1920x1080") << QSize(1920, 1080);
    }
    // R$ 0,01 paid against R$ 120,00 shown, the backend answering R$ 119,99
    // left over: no change is said, and the answer is named as not matching,
    // drawn as a warning (no success mark or title) and read whole at every
    // size of the window.
    void noChangeSaidBelowTheDebt() {
        QFETCH(QSize, size);
        SettlingFixture f;
        // The window is resized before the page opens, so layout happens at that size.
        f.window->resize(size);
        f.postReply = FakeReply::json(
            200,
            R"({"success":true,"data":{"processed_sales":[{"sale_id":11,"amount_paid":0.01,"status":"partial"}],"remaining_payment":119.99}})");
        CustomerDetailScreen* page = f.openPage();
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), 5000);
        QWidget* shown = nullptr;
        // Catches the payment message when its snackbar is shown, keeping a pointer to it for the
        // checks below.
        QObject::connect(
            f.window->overlayHost()->messenger(), &SnackBarMessenger::snackBarShown, f.window.get(),
            [&] {
                QWidget* bar = f.window->overlayHost()->messenger()->currentSnackBar();
                if (bar && bar->findChild<QWidget*>(QStringLiteral("paymentProcessedMessage")))
                    shown = bar->findChild<QWidget*>(QStringLiteral("paymentProcessedMessage"));
            });
        // The amount is typed with a decimal comma, as the sheet receives it.
        pay(page, QStringLiteral("0,01"));
        QTRY_VERIFY_WITH_TIMEOUT(shown, 5000);
        const QString said = shown->accessibleName();
        QVERIFY2(!said.contains(QStringLiteral("Troco")), qPrintable(said));
        QVERIFY2(said.contains(credit_account::kPaymentAnswerMismatchText), qPrintable(said));
        QCOMPARE(
            ui_test::child(shown, QStringLiteral("paymentProcessedIcon"))->property("iconName"),
            QVariant(QStringLiteral("warning")));
        QVERIFY(ui_test::child<QLabel>(shown, QStringLiteral("paymentProcessedTitle"))->text() !=
                QStringLiteral("Pagamento processado!"));
        // No label in the bar may be cut; QTRY lets the layout settle before comparing.
        QTRY_COMPARE(ui_test::cutLabels(shown->parentWidget()), QStringList());
        // One snapshot per width, named after it.
        ui_test::snapshot(f.window.get(),
                          QStringLiteral("debt_payment_mismatch_%1").arg(size.width()));
    }
};

// Generates main() to run the test class.
QTEST_MAIN(TestDebtPaymentSettling)
#include "tst_debt_payment_settling.moc"
