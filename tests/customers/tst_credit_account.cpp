/*
 * Checks the customer credit account screens (history cards, the detail page, the credit limit
 * dialog, the debt payment sheet and the side panel) against a fake backend. AccountFixture adds a
 * registered auth provider, a signed-in user and an in-memory till journal to CustomerFixture, and
 * serve installs a fallback that answers each recorded request from a Script queue chosen by path,
 * method and query action. A test builds a Script and calls serve before opening the page or
 * panel, since loading starts as soon as they are built. It then waits for isLoading to clear,
 * drives widgets by object name and inspects the recorded requests, the snack bar messages and the
 * labels.
 */
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

#include "await_task.h"
#include "customer_fixture.h"
#include "hang_wait.h"
#include "models/payment.h"
#include "models/sale.h"
#include "models/user.h"
#include "providers/auth_provider.h"
#include "providers/debt_payment_settlement.h"
#include "providers/provider_registry.h"
#include "providers/sales_changes.h"
#include "providers/session_journal.h"
#include "screens/customers/customer_detail_screen.h"
#include "screens/customers/customer_detail_sidebar.h"
#include "screens/customers/customer_history_list.h"
#include "screens/customers/debt_payment_sheet.h"
#include "services/credit_account_rules.h"
#include "services/customer_service.h"
#include "utils/ordered_json.h"
#include "widgets/common/modal_route.h"
#include "widgets/theme/app_theme.h"
#include "window_fixture.h"

using namespace customers_test;
using namespace credit_account;

#ifndef Q_MOC_RUN
namespace {

// The colours the account's rows and messages are given.
const QColor kStandardGreen(0x4C, 0xAF, 0x50);
// As the tests compare them, orange marks failed parts of a load and open or overdue sales. Green
// marks a successful limit change and a paid-off sale, red a credit bar past the limit, and grey a
// cancelled sale.
const QColor kOrange(0xFF, 0x98, 0x00);
const QColor kRed(0xF4, 0x43, 0x36);
const QColor kGrey(0x9E, 0x9E, 0x9E);

// A fixture with a JSON error stops the run at once, instead of giving an empty value that would
// make a later comparison fail for an unrelated reason.
OrderedJson parsed(const QByteArray& json) {
    QString error;
    OrderedJson value = OrderedJson::parse(json, &error);
    if (!error.isEmpty()) qFatal("bad fixture json: %s", qPrintable(error));
    return value;
}

// Owes 120 over two sales, which the status card shows as the owing state; its name differs from
// opened(), so a test can tell whether this record replaced it.
const QByteArray kCustomer =
    R"({"success":true,"customer":{"id":5,"name":"Maria Oliveira","credit_limit":500,"pending_debt":120,"pending_sales_count":2}})";
// The figures agree: a 500 limit minus 120 used leaves 380 available.
const QByteArray kCredit =
    R"({"success":true,"data":{"credit":{"credit_limit":500,"used_credit":120,"available_credit":380}}})";
// Two open sales of 70 and 50, summing to the 120 owed; payment bodies list their ids as [11,12]
// in this order, and the sheet's helper line shows that total.
const QByteArray kPending =
    R"({"success":true,"data":{"pending_sales":[{"id":11,"remaining_amount":70,"sale_date":"2026-12-01 10:00:00","payment_method":"fiado"},{"id":12,"remaining_amount":50,"sale_date":"2026-12-02 10:00:00","days_overdue":3}]}})";
const QByteArray kNoPending = R"({"success":true,"data":{"pending_sales":[]}})";
// One open sale, the default answer to any read that falls through to the history queue.
const QByteArray kHistory =
    R"({"success":true,"data":{"sales_history":[{"id":12,"final_amount":50,"total_paid":0,"remaining_amount":50,"status":"completed","payment_status":"pending"}]}})";

// A 200 reply that reports failure; the page treats it as a failed part just like a 500, as
// pageNamesFailedParts mixes both kinds.
const QByteArray kFailure = R"({"success":false,"message":"falhou"})";

// The customer credit endpoints answer by the query's action.
struct Script {
    // Each field is a queue of replies for one kind of request. Every default succeeds except
    // general, and a test replaces only the queue it cares about.
    QList<FakeReply> customer{FakeReply::json(200, kCustomer)};
    QList<FakeReply> credit{FakeReply::json(200, kCredit)};
    QList<FakeReply> pendingSales{FakeReply::json(200, kPending)};
    QList<FakeReply> history{FakeReply::json(200, kHistory)};
    QList<FakeReply> general{FakeReply::json(500, "{}")};
    // Settles both sales with nothing left over, so the payment message counts two settled sales
    // and no change.
    QList<FakeReply> pay{FakeReply::json(
        200,
        R"({"success":true,"message":"ok","data":{"processed_sales":[{"status":"completed"},{"status":"completed"}],"total_payment":120,"remaining_payment":0}})")};
    QList<FakeReply> limit{FakeReply::json(200, R"({"success":true})")};
};

class AccountFixture : public CustomerFixture {
public:
    // The auth provider must be registered before signIn looks it up; the in-memory journal
    // becomes the session journal for the test's life.
    explicit AccountFixture(bool withUser = true) {
        ProviderRegistry::instance().registerProvider<AuthProvider>();
        if (withUser) signIn();
        setSessionJournal(&journal);
    }
    // The session journal pointer is cleared before the member journal is destroyed, and the
    // registry is emptied so the next test starts with no providers.
    ~AccountFixture() {
        setSessionJournal(nullptr);
        ProviderRegistry::instance().clear();
    }

    // Sets an owner as the current user; pageWithoutUserShowsConnectionMessage shows that without
    // one the page sends no requests.
    void signIn() {
        ProviderRegistry::instance().get<AuthProvider>()->setCurrentUser(User::fromMap(
            parsed(R"({"id":7,"name":"Ana","email":"ana@loja.com","user_type":"owner"})")));
    }

    // Serves `s`, taking each list's replies in order (the last repeats).
    void serve(std::shared_ptr<Script> s) {
        // The script is stored on the fixture and read through this at each request, so the test's
        // own pointer to the same Script sees replies being consumed.
        script = std::move(s);
        session.backend.setFallback([this](const RecordedRequest& r) {
            // A queue of two or more loses its head, and the last reply is returned without
            // removal. So {kPending, 500} answers the first pending read with kPending and every
            // later one with the 500.
            const auto take = [](QList<FakeReply>& list) {
                return list.size() > 1 ? list.takeFirst() : list.first();
            };
            const QString action = queryValue(r, QStringLiteral("action"));
            // Order matters: the path is checked before the method, then POST and PUT before any
            // action. A GET whose action is neither check_credit nor pending_sales gets the
            // history queue.
            if (r.path.endsWith(QStringLiteral("customers.php"))) return take(script->customer);
            if (r.path.endsWith(QStringLiteral("sales_history"))) return take(script->general);
            if (r.method == "POST") return take(script->pay);
            if (r.method == "PUT") return take(script->limit);
            if (action == u"check_credit") return take(script->credit);
            if (action == u"pending_sales") return take(script->pendingSales);
            return take(script->history);
        });
    }

    // Returns the first value for key, or an empty string when the query lacks it, so a request
    // without an action never matches a named one.
    static QString queryValue(const RecordedRequest& r, const QString& key) {
        for (const auto& [k, v] : r.query())
            if (k == key) return v;
        return {};
    }

    // Requests come back in the order the backend recorded them, so first() is the earliest of
    // that method.
    QList<RecordedRequest> requestsOf(const QByteArray& method) const {
        QList<RecordedRequest> out;
        for (const RecordedRequest& r : session.backend.requests())
            if (r.method == method) out.append(r);
        return out;
    }
    // Counts only GETs with that action: after a page loads, pending_sales reads 1, and the reload
    // after a payment brings it to 2.
    int readCount(const QString& action) const {
        int n = 0;
        for (const RecordedRequest& r : session.backend.requests())
            if (r.method == "GET" && queryValue(r, QStringLiteral("action")) == action) ++n;
        return n;
    }

    // showSection runs first so the navigator has a root to push onto. The page starts loading as
    // it is built, which is why pageNamesFailedParts sees isLoading true right after this returns.
    // The task push returns is held in pageResult for the fixture's life.
    CustomerDetailScreen* openPage() {
        showSection();
        auto* page = new CustomerDetailScreen(opened());
        pageResult.emplace(navigator()->push(page));
        return page;
    }

    // 50000 cents is R$ 500,00, which the limit dialog prefills as 500,00. The name differs from
    // the server's, so the tests can see which one is on screen.
    static Customer opened() {
        Customer c;
        c.id = 5;
        c.name = QStringLiteral("Maria (aberta)");
        c.creditLimit = Money::fromCents(50000);
        return c;
    }

    SnackBarMessenger* messenger() const { return window->overlayHost()->messenger(); }
    // The text of the payment message on screen, or empty.
    QString paymentMessage() const {
        // Only a snack bar that is, or contains, the widget named paymentProcessedMessage counts,
        // so other messages read as empty and QTRY comparisons keep waiting. The text is its
        // accessible name, whose lines are separated by newlines in the expected messages.
        QWidget* current = messenger()->currentSnackBar();
        if (!current) return {};
        auto* content = current->findChild<QWidget*>(QStringLiteral("paymentProcessedMessage"));
        if (!content && current->objectName() == u"paymentProcessedMessage") content = current;
        return content ? content->accessibleName() : QString();
    }

    // Shared with the test, which may still hold the same Script.
    std::shared_ptr<Script> script;
    std::optional<QCoro::Task<QVariant>> pageResult;
    TillJournal journal;  // in memory: each test starts with nothing unconfirmed
};

// The sheet is searched for from root's top-level window, where it may sit outside root.
// hang_wait::until bounds the wait, and a sheet that never appears stops the run.
DebtPaymentSheet* openSheet(QWidget* root) {
    QTest::mouseClick(child<QPushButton>(root, QStringLiteral("customerDetailPay")),
                      Qt::LeftButton);
    DebtPaymentSheet* sheet = nullptr;
    (void)hang_wait::until(
        [&] { return (sheet = root->window()->findChild<DebtPaymentSheet*>()) != nullptr; });
    if (!sheet) qFatal("the payment sheet did not open");
    return sheet;
}

// The body with the attempt's reference written "<ref>".
QByteArray withoutReference(QByteArray body) {
    // Built once. It matches the bracketed reference with exactly 12 lowercase hex digits, so "na
    // loja (ref. 0123456789ab)" becomes "na loja <ref>"; a reference of any other length is left
    // as it is.
    static const QRegularExpression reference(QStringLiteral(R"(\(ref\. [0-9a-f]{12}\))"));
    return QString::fromUtf8(body).replace(reference, QStringLiteral("<ref>")).toUtf8();
}

// The overpay question's button with `text` if it is shown now, else null.
QPushButton* shownAnswer(QWidget* window, const QString& text) {
    // Hidden buttons are skipped, because a closed question's buttons may still exist; the first
    // visible button with exactly that text is returned.
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (b->text() == text && b->isVisible()) return b;
    return nullptr;
}

// The same button once the question has opened; null if it never does. Only
// for a question that must come: waiting for one that does not would let the
// message after it come and go meanwhile.
QPushButton* overpayAnswer(QWidget* window, const QString& text) {
    // hang_wait::until bounds the wait; its result is ignored because found already tells whether
    // the button came.
    QPushButton* found = nullptr;
    (void)hang_wait::until([&] { return (found = shownAnswer(window, text)) != nullptr; });
    return found;
}

// retype empties the field first, so whatever the sheet prefilled is replaced; the click returns
// without waiting for any request.
void receive(DebtPaymentSheet* sheet, const QString& amount) {
    retype(field(sheet, QStringLiteral("debtPaymentAmount")), amount);
    QTest::mouseClick(child<QPushButton>(sheet, QStringLiteral("debtPaymentReceive")),
                      Qt::LeftButton);
}

}  // namespace

#endif

// The JSON replies above are raw strings, which moc cannot read: it is
// shown the slots alone.
#ifdef Q_MOC_RUN
class TestCreditAccount : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void historyCards_data();
    void historyCards();
    void historyItemsAndPayments();
    void pageNamesFailedParts_data();
    void pageNamesFailedParts();
    void pageCreditFiguresAndButton();
    void pageWithoutUserShowsConnectionMessage();
    void limitDialog_data();
    void limitDialog();
    void limitFailureIsShown();
    void sheetKeepsBadAmounts_data();
    void sheetKeepsBadAmounts();
    void paymentRequestAndMessages_data();
    void paymentRequestAndMessages();
    void notesShownWithoutReference();
    void overpayingAsksFirst();
    void paymentFailureIsShown();
    void paymentCannotBeSentTwice();
    void damagedDebtEntryHoldsTheNextPayment();
    void failedRereadAfterPaymentDisablesPaying();
    void olderLoadNeverOverwritesNewer();
    void panelShowsAccount();
    void panelAfterPayment();
};
#else
// Each private slot is one test, run in declaration order; a slot ending in _data fills the rows
// its namesake reads with QFETCH.
class TestCreditAccount : public QObject {
    Q_OBJECT

private slots:
    // Drawn with the program's own look, as the pictures of the pages show it;
    // the panel keeps its slide, which the closing case waits for.
    void initTestCase() { QuorvelApp::applyTheme(); }

    // ---- purchase history ------------------------------------------------------

    void historyCards_data() {
        // The rows cover the four chip states. A cancelled sale shows R$ 0,00 although 30 remains
        // on it, and a zero remaining gives Quitada even with payment_status pending. A null
        // seller reads N/A, while an empty one leaves nothing after the colon.
        QTest::addColumn<QByteArray>("sale");
        QTest::addColumn<QString>("chip");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<bool>("pendingLine");
        QTest::addColumn<bool>("cancelledLine");
        QTest::addColumn<QString>("remaining");
        QTest::addColumn<QString>("seller");
        QTest::newRow("cancelled")
            << QByteArray(
                   R"({"id":1,"final_amount":30,"remaining_amount":30,"status":"cancelled","user_name":"Rui"})")
            << "Cancelada" << kGrey << false << true << "R$ 0,00 (Cancelada)"
            << "Vendedor: Rui";
        QTest::newRow("paid off")
            << QByteArray(
                   R"({"id":2,"final_amount":30,"total_paid":30,"remaining_amount":0,"payment_status":"pending"})")
            << "Quitada" << kStandardGreen << false << false << "R$ 0,00"
            << "Vendedor: N/A";
        QTest::newRow("overdue")
            << QByteArray(
                   R"({"id":3,"final_amount":30,"remaining_amount":30,"days_overdue":4,"user_name":null})")
            << "Em Atraso" << kOrange << true << false << "R$ 30,00"
            << "Vendedor: N/A";
        QTest::newRow("open")
            << QByteArray(R"({"id":4,"final_amount":30,"remaining_amount":12.5,"user_name":""})")
            << "Pendente" << kOrange << true << false << "R$ 12,50"
            << "Vendedor: ";
    }
    // The body is absent until the head is clicked, so its absence is checked first and the
    // remaining amount is read only after expanding.
    void historyCards() {
        QFETCH(QByteArray, sale);
        QFETCH(QString, chip);
        QFETCH(QColor, colour);
        QFETCH(bool, pendingLine);
        QFETCH(bool, cancelledLine);
        QFETCH(QString, remaining);
        QFETCH(QString, seller);
        CustomerHistoryList list;
        list.setSales({Sale::fromJson(parsed(sale))});
        auto* card = list.findChild<SaleHistoryCard*>();
        QVERIFY(card);
        QCOMPARE(child<QLabel>(card, QStringLiteral("saleHistoryChip"))->text(), chip);
        QCOMPARE(child<QLabel>(card, QStringLiteral("saleHistorySeller"))->text(), seller);
        // The colour is checked through saleStatusTone and the theme for the sale the list holds,
        // not read off the chip.
        QCOMPARE(AppTheme::toneColour(saleStatusTone(list.sales().first())), colour);
        QCOMPARE(card->findChild<QLabel*>(QStringLiteral("saleHistoryPending")) != nullptr,
                 pendingLine);
        QCOMPARE(card->findChild<QLabel*>(QStringLiteral("saleHistoryCancelled")) != nullptr,
                 cancelledLine);
        QVERIFY(!card->findChild<QWidget*>(QStringLiteral("saleHistoryBody")));
        QTest::mouseClick(child<QWidget>(card, QStringLiteral("saleHistoryHead")), Qt::LeftButton);
        QVERIFY(card->isExpanded());
        QCOMPARE(child<QLabel>(card, QStringLiteral("saleHistoryRemaining"))->text(), remaining);
    }

    // Quantity 2.5 appears as 2x. A payment with one installment gets no installments label, while
    // three read 3x parcelas.
    void historyItemsAndPayments() {
        const QByteArray json = R"({"id":9,"final_amount":60,"remaining_amount":0,
            "items":[{"product_id":3,"product_name":"Arroz","quantity":2.5,"unit_price":10}],
            "payments":[{"payment_method":"fiado","amount":60},{"payment_method":"PIX","amount":20,"installments":1},
                        {"payment_method":"cartao_credito","amount":40,"installments":3}]})";
        CustomerHistoryList list;
        list.setSales({Sale::fromJson(parsed(json))});
        auto* card = list.findChild<SaleHistoryCard*>();
        card->setExpanded(true);
        QCOMPARE(child<QLabel>(card, QStringLiteral("saleHistoryItemQuantity"))->text(),
                 QStringLiteral("2x"));
        QCOMPARE(child<QLabel>(card, QStringLiteral("saleHistoryItemsTitle"))->text(),
                 QStringLiteral("Itens (1):"));
        // The credit record is counted, not shown.
        QCOMPARE(child<QLabel>(card, QStringLiteral("saleHistoryPaymentsTitle"))->text(),
                 QStringLiteral("Pagamentos (3):"));
        const QList<QWidget*> rows =
            card->findChildren<QWidget*>(QStringLiteral("saleHistoryPayment"));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0]->property("paymentIcon").toString(),
                 QStringLiteral("qr_code"));  // "PIX" in capitals
        QVERIFY(!rows[0]->findChild<QLabel*>(QStringLiteral("saleHistoryInstallments")));
        QCOMPARE(child<QLabel>(rows[1], QStringLiteral("saleHistoryInstallments"))->text(),
                 QStringLiteral("3x parcelas"));

        // setSales replaces the cards, so the new one is found by its id-based name; a sale whose
        // only payment is fiado still counts 1 in the title but gets no payment row.
        const QByteArray onlyCredit =
            R"({"id":10,"final_amount":5,"payments":[{"payment_method":"fiado","amount":5}]})";
        list.setSales({Sale::fromJson(parsed(onlyCredit))});
        card = list.findChild<SaleHistoryCard*>(QStringLiteral("saleHistoryCard_10"));
        card->setExpanded(true);
        QCOMPARE(child<QLabel>(card, QStringLiteral("saleHistoryPaymentsTitle"))->text(),
                 QStringLiteral("Pagamentos (1):"));
        QVERIFY(card->findChildren<QWidget*>(QStringLiteral("saleHistoryPayment")).isEmpty());

        // With no sales the empty notice must be visible, unless the list itself is hidden, as
        // here where it was never shown.
        list.setSales({});
        QVERIFY(child<QWidget>(&list, QStringLiteral("historyEmpty"))->isVisible() ||
                !list.isVisible());
    }

    // ---- the page ----------------------------------------------------------

    void pageNamesFailedParts_data() {
        // Failed parts are named in one fixed order whichever of them fail; with none failing, no
        // message appears at all.
        QTest::addColumn<bool>("customerFails");
        QTest::addColumn<bool>("creditFails");
        QTest::addColumn<bool>("pendingFails");
        QTest::addColumn<bool>("historyFails");
        QTest::addColumn<QString>("message");
        QTest::newRow("credit only")
            << false << true << false << false
            << "Algumas informações não puderam ser carregadas: Informações de crédito";
        QTest::newRow("all four, in order") << true << true << true << true
                                            << "Algumas informações não puderam ser carregadas: "
                                               "Dados do cliente, Informações de crédito, "
                                               "Vendas pendentes, Histórico de vendas";
        QTest::newRow("none") << false << false << false << false << "";
    }
    // Customer and pending failures come as a 200 reply reporting failure, credit and history as a
    // 500. When the customer read fails, the title keeps the opened customer's name; when it
    // succeeds, the server's name takes over.
    void pageNamesFailedParts() {
        QFETCH(bool, customerFails);
        QFETCH(bool, creditFails);
        QFETCH(bool, pendingFails);
        QFETCH(bool, historyFails);
        QFETCH(QString, message);
        AccountFixture f;
        auto s = std::make_shared<Script>();
        if (customerFails) s->customer = {FakeReply::json(200, kFailure)};
        if (creditFails) s->credit = {FakeReply::json(500, "{}")};
        if (pendingFails) s->pendingSales = {FakeReply::json(200, kFailure)};
        if (historyFails) s->history = {FakeReply::json(500, "{}")};
        f.serve(s);
        CustomerDetailScreen* page = f.openPage();
        QVERIFY(page->isLoading());
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), kHangMs);
        // Lets a message posted as loading ends arrive before the check that none was shown.
        QApplication::processEvents();
        if (message.isEmpty()) {
            QVERIFY(f.messages.isEmpty());
        } else {
            QCOMPARE(f.lastMessage(), message);
            QCOMPARE(f.lastColour(), kOrange);
        }
        QCOMPARE(
            child<QLabel>(page, QStringLiteral("customerDetailTitle"))->text(),
            customerFails ? QStringLiteral("Maria (aberta)") : QStringLiteral("Maria Oliveira"));
        QCOMPARE(page->findChild<QWidget*>(QStringLiteral("creditUnavailable")) != nullptr,
                 creditFails);
        // The status card reads the customer record, whatever the credit read did.
        QCOMPARE(child<QLabel>(page, QStringLiteral("creditStatusText"))->text(),
                 customerFails ? QStringLiteral("EM DIA") : QStringLiteral("COM DÉBITO"));
        // Two sales come from kPending, and none when that read failed.
        QCOMPARE(page->pendingSales().size(), pendingFails ? 0 : 2);
        snapshot(f.window.get(), QStringLiteral("customer_detail_credit"));
    }

    // Used 150 against a limit of 100 reads 150.0%, and the bar stops at its maximum and turns
    // red. The pay button and salesDebt still say R$ 120,00, the sum of the pending sales (70 +
    // 50), not the used credit.
    void pageCreditFiguresAndButton() {
        AccountFixture f;
        auto s = std::make_shared<Script>();
        s->credit = {FakeReply::json(
            200,
            R"({"success":true,"data":{"credit":{"credit_limit":100,"used_credit":150,"available_credit":0}}})")};
        f.serve(s);
        CustomerDetailScreen* page = f.openPage();
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), kHangMs);
        QCOMPARE(child<QLabel>(page, QStringLiteral("creditUsagePercent"))->text(),
                 QStringLiteral("150.0% do limite utilizado"));
        auto* bar = child<QProgressBar>(page, QStringLiteral("creditUsageBar"));
        QCOMPARE(bar->value(), bar->maximum());
        QCOMPARE(bar->property("barColour").toString(), kRed.name());
        QCOMPARE(child<QPushButton>(page, QStringLiteral("customerDetailPay"))->text(),
                 QStringLiteral("Pagar Vendas: R$ 120,00"));
        QCOMPARE(child<QLabel>(page, QStringLiteral("salesDebt"))->text(),
                 QStringLiteral("R$ 120,00"));
        // The smaller window and the second tab only set up the saved picture.
        f.window->resize(900, 600);
        child<QTabBar>(page, QStringLiteral("customerDetailTabs"))->setCurrentIndex(1);
        snapshot(f.window.get(), QStringLiteral("customer_detail_sales_900"));
    }

    // Without a signed-in user, no request is sent at all; the page stays on the customer it was
    // opened with and says so in a message.
    void pageWithoutUserShowsConnectionMessage() {
        AccountFixture f(false);
        f.serve(std::make_shared<Script>());
        CustomerDetailScreen* page = f.openPage();
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), kHangMs);
        QTRY_COMPARE(f.lastMessage(),
                     QStringLiteral("Erro de conexão. Usando dados básicos do cliente."));
        QVERIFY(f.session.backend.requests().isEmpty());
    }

    // The limit dialog: what is typed and what is sent.
    void limitDialog_data() {
        // typed replaces the selected 500,00, and body is the exact PUT body expected. 150,50 goes
        // as 150.5, 1.500,50 drops the grouping dot for 1500.5, and zero is a valid limit. A
        // negative value closes the dialog with nothing sent and no message.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("body");  // empty: nothing is sent
        QTest::newRow("comma")
            << "150,50"
            << QByteArray(
                   R"({"action":"update_credit_limit","customer_id":5,"credit_limit":150.5})");
        QTest::newRow("zero")
            << "0"
            << QByteArray(R"({"action":"update_credit_limit","customer_id":5,"credit_limit":0.0})");
        QTest::newRow("replaces the limit")
            << "500"
            << QByteArray(
                   R"({"action":"update_credit_limit","customer_id":5,"credit_limit":500.0})");
        QTest::newRow("grouping dot")
            << "1.500,50"
            << QByteArray(
                   R"({"action":"update_credit_limit","customer_id":5,"credit_limit":1500.5})");
        // Refused as typed: the limit stays 40,00, never 40.005.
        QTest::newRow("a third decimal")
            << "40,005"
            << QByteArray(
                   R"({"action":"update_credit_limit","customer_id":5,"credit_limit":40.0})");
        QTest::newRow("negative: nothing") << "-10" << QByteArray();
    }
    void limitDialog() {
        QFETCH(QString, typed);
        QFETCH(QByteArray, body);
        AccountFixture f;
        f.serve(std::make_shared<Script>());
        CustomerDetailScreen* page = f.openPage();
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), kHangMs);
        // Messages from the load are cleared, so only the limit change's reply is judged.
        f.messages.clear();
        QTest::mouseClick(child<QAbstractButton>(page, QStringLiteral("creditLimitEdit")),
                          Qt::LeftButton);
        CustomTextField* limit = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (limit = f.window->findChild<CustomTextField*>(QStringLiteral("creditLimitField"))),
            kHangMs);
        // Written as the shop types money, and selected: typing replaces it.
        QCOMPARE(limit->text(), QStringLiteral("500,00"));
        // typeChar sends keys straight to the editor and relies on the prefilled text being
        // selected; type would move to the end and append instead.
        for (const QChar c : typed) typeChar(limit->lineEdit(), c);
        QTest::mouseClick(child<QPushButton>(f.window.get(), QStringLiteral("creditLimitApply")),
                          Qt::LeftButton);
        // Counted right after the click; a successful change must be followed by at least one more
        // credit read.
        const int readsBefore = f.readCount(QStringLiteral("check_credit"));
        if (body.isEmpty()) {
            // A refused value still closes the dialog. Waiting for the field to go, then draining
            // events, gives any stray request or message time to appear before checking that there
            // is none.
            QTRY_VERIFY_WITH_TIMEOUT(
                !f.window->findChild<CustomTextField*>(QStringLiteral("creditLimitField")),
                kHangMs);
            QApplication::processEvents();
            QVERIFY(f.requestsOf("PUT").isEmpty());
            QVERIFY(f.messages.isEmpty());
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(f.requestsOf("PUT").size(), 1, kHangMs);
        QCOMPARE(f.requestsOf("PUT").first().body, body);
        QTRY_COMPARE_WITH_TIMEOUT(
            f.lastMessage(), QStringLiteral("Limite de crédito atualizado com sucesso"), kHangMs);
        QCOMPARE(f.lastColour(), kStandardGreen);
        QTRY_VERIFY_WITH_TIMEOUT(f.readCount(QStringLiteral("check_credit")) > readsBefore,
                                 kHangMs);
    }

    // The server refuses with a message, and the limit shown stays R$ 500,00 because the failed
    // change is not applied.
    void limitFailureIsShown() {
        AccountFixture f;
        auto s = std::make_shared<Script>();
        s->limit = {FakeReply::json(200, R"({"success":false,"message":"Sem permissão"})")};
        f.serve(s);
        CustomerDetailScreen* page = f.openPage();
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), kHangMs);
        QTest::mouseClick(child<QAbstractButton>(page, QStringLiteral("creditLimitEdit")),
                          Qt::LeftButton);
        CustomTextField* limit = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (limit = f.window->findChild<CustomTextField*>(QStringLiteral("creditLimitField"))),
            kHangMs);
        retype(limit, QStringLiteral("900"));
        QTest::mouseClick(child<QPushButton>(f.window.get(), QStringLiteral("creditLimitApply")),
                          Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(f.lastMessage(),
                                  QStringLiteral("Erro ao atualizar limite: Erro ao "
                                                 "atualizar limite: Sem permissão"),
                                  kHangMs);
        QCOMPARE(child<QLabel>(page, QStringLiteral("creditLimitValue"))->text(),
                 QStringLiteral("R$ 500,00"));
    }

    // ---- receiving payment ----------------------------------------------------

    void sheetKeepsBadAmounts_data() {
        // Each value must be refused by the sheet itself: it stays open and nothing is posted.
        QTest::addColumn<QString>("typed");
        QTest::newRow("empty") << "";
        QTest::newRow("zero") << "0";
        QTest::newRow("negative") << "-5";
        QTest::newRow("a separator alone") << ",";
    }
    // The helper line names the whole 120 debt of the two pending sales. Cancelling afterwards
    // closes the sheet, still without posting.
    void sheetKeepsBadAmounts() {
        QFETCH(QString, typed);
        AccountFixture f;
        f.serve(std::make_shared<Script>());
        CustomerDetailScreen* page = f.openPage();
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), kHangMs);
        child<QTabBar>(page, QStringLiteral("customerDetailTabs"))->setCurrentIndex(1);
        DebtPaymentSheet* sheet = openSheet(page);
        QCOMPARE(child<QLabel>(sheet, QStringLiteral("debtPaymentHelper"))->text(),
                 QStringLiteral("Pagamento parcial permitido. Total da dívida: R$ 120,00"));
        receive(sheet, typed);
        QApplication::processEvents();
        QVERIFY(f.window->findChild<DebtPaymentSheet*>());
        QVERIFY(f.requestsOf("POST").isEmpty());
        f.messages.clear();
        QTest::mouseClick(child<QPushButton>(sheet, QStringLiteral("debtPaymentCancel")),
                          Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!f.window->findChild<DebtPaymentSheet*>(), kHangMs);
        QVERIFY(f.requestsOf("POST").isEmpty());
    }

    // Every pending id goes, in order, with the amount as typed; the reply's
    // summary decides the message; the page reloads.
    void paymentRequestAndMessages_data() {
        // 50,5 pays part of sale 11 and settles none. 200 and 1.000 exceed the 120 owed, so the
        // seller is asked first, and the change shown is the reply's remaining_payment, 80 and
        // 880. A reply without processed_sales still reports the payment, just with no counts.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        // Above the R$ 120,00 owed, the seller is asked first.
        QTest::addColumn<bool>("asked");
        QTest::newRow("part of the first sale, paid off none")
            << "50,5"
            << QByteArray(
                   R"({"success":true,"data":{"processed_sales":[{"status":"partial"}],"total_payment":50.5,"remaining_payment":0}})")
            << QByteArray(
                   R"({"action":"pay_multiple_debts","sale_ids":[11,12],"payment_amount":50.5,"payment_method":"pix","notes":"na loja <ref>"})")
            << "Pagamento processado!\n✓ 0 quitadas\n◐ 1 parcial" << false;
        QTest::newRow("more than owed")
            << "200"
            << QByteArray(
                   R"({"success":true,"data":{"processed_sales":[{"status":"completed"},{"status":"completed"}],"total_payment":120,"remaining_payment":80}})")
            << QByteArray(
                   R"({"action":"pay_multiple_debts","sale_ids":[11,12],"payment_amount":200.0,"payment_method":"pix","notes":"na loja <ref>"})")
            << "Pagamento processado!\nValor: R$ 200,00\nTroco a devolver: R$ 80,00\n2 venda(s) "
               "processada(s)"
            << true;
        QTest::newRow("grouping dot")
            << "1.000"
            << QByteArray(
                   R"({"success":true,"data":{"processed_sales":[{"status":"completed"},{"status":"completed"}],"total_payment":120,"remaining_payment":880}})")
            << QByteArray(
                   R"({"action":"pay_multiple_debts","sale_ids":[11,12],"payment_amount":1000.0,"payment_method":"pix","notes":"na loja <ref>"})")
            << "Pagamento processado!\nValor: R$ 1000,00\nTroco a devolver: R$ 880,00\n2 venda(s) "
               "processada(s)"
            << true;
        // The money was recorded even though the summary cannot be read.
        QTest::newRow("summary unreadable")
            << "120" << QByteArray(R"({"success":true,"data":{"total_payment":120}})")
            << QByteArray(
                   R"({"action":"pay_multiple_debts","sale_ids":[11,12],"payment_amount":120.0,"payment_method":"pix","notes":"na loja <ref>"})")
            << "Pagamento processado!" << false;
    }
    void paymentRequestAndMessages() {
        QFETCH(QString, typed);
        QFETCH(QByteArray, reply);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        QFETCH(bool, asked);
        AccountFixture f;
        auto s = std::make_shared<Script>();
        s->pay = {FakeReply::json(200, reply)};
        f.serve(s);
        CustomerDetailScreen* page = f.openPage();
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), kHangMs);
        child<QTabBar>(page, QStringLiteral("customerDetailTabs"))->setCurrentIndex(1);
        DebtPaymentSheet* sheet = openSheet(page);
        // The sheet starts on cash; the list below is compared as label=code, in the order
        // offered.
        auto* method = child<QComboBox>(sheet, QStringLiteral("debtPaymentMethod"));
        QCOMPARE(method->currentData().toString(), QStringLiteral("dinheiro"));
        QVERIFY(drawsDropDownArrow(method));  // it showed none: nothing said it opens a list
        // Each method under its label, sent as its code.
        QStringList offered;
        for (int i = 0; i < method->count(); ++i)
            offered.append(method->itemText(i) + u'=' + method->itemData(i).toString());
        QCOMPARE(offered,
                 (QStringList{"Dinheiro=dinheiro", "PIX=pix", "Cartão de Débito=cartao_debito",
                              "Cartão de Crédito=cartao_credito", "Transferência=transferencia"}));
        const QSize was = f.window->size();
        // At each size the test waits until the sheet's bottom edge is inside the window, the end
        // of its slide, before taking the picture; the original size is restored afterwards.
        for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
            f.window->resize(size);
            // Once the sheet has slid all the way in.
            QTRY_VERIFY(sheet->isVisible() &&
                        sheet->mapTo(f.window.get(), QPoint(0, sheet->height())).y() <=
                            f.window->height());
            snapshot(f.window.get(), QStringLiteral("debt_payment_sheet_%1").arg(size.width()));
        }
        f.window->resize(was);
        // Index 1 is PIX, so the body carries pix; the notes are typed with spaces that the body
        // shows trimmed.
        method->setCurrentIndex(1);
        QTest::keyClicks(field(sheet, QStringLiteral("debtPaymentNotes"))->plainTextEdit(),
                         QStringLiteral("  na loja "));
        // generation counts sales changes, and one payment must raise it by exactly one.
        const quint64 salesBefore = sales_changes::generation();
        receive(sheet, typed);
        // A question nobody answers would hold the request back.
        if (asked) {
            QPushButton* go = overpayAnswer(f.window.get(), QStringLiteral("Receber assim"));
            QVERIFY(go);
            QTest::mouseClick(go, Qt::LeftButton);
        }
        QTRY_COMPARE_WITH_TIMEOUT(f.requestsOf("POST").size(), 1, kHangMs);
        // The notes carry this attempt's reference after the seller's text.
        QCOMPARE(withoutReference(f.requestsOf("POST").first().body), body);
        QTRY_COMPARE_WITH_TIMEOUT(f.paymentMessage(), message, kHangMs);
        // The customers section and the dashboard read their figures again when next shown.
        QCOMPARE(sales_changes::generation(), salesBefore + 1);
        // The two pending reads are the first load and the reload after the payment.
        QTRY_COMPARE_WITH_TIMEOUT(f.readCount(QStringLiteral("pending_sales")), 2, kHangMs);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), kHangMs);
        QVERIFY(!page->isPaying());
    }

    // The till's reference of an attempt is never shown: a credit sale's
    // note, a debt payment's note and an open sale's note in the panel read
    // as written; a note that was only the reference shows nothing.
    void notesShownWithoutReference() {
        // The sale note loses its reference and the first payment note keeps only its text. The
        // note that was only a reference yields no label, so just one payment note is listed.
        const QByteArray json = R"json({"id":9,"final_amount":60,"remaining_amount":20,
            "notes":"Venda fiada criada via app - Cliente: Ana (ref. 5997f196615b)",
            "payments":[{"payment_method":"dinheiro","amount":30,"notes":"na loja (ref. 0123456789ab)"},
                        {"payment_method":"pix","amount":10,"notes":"(ref. 00000000000c)"}]})json";
        CustomerHistoryList list;
        list.setSales({Sale::fromJson(parsed(json))});
        auto* card = list.findChild<SaleHistoryCard*>();
        card->setExpanded(true);
        QCOMPARE(child<QLabel>(card, QStringLiteral("saleHistoryNotes"))->text(),
                 QStringLiteral("Venda fiada criada via app - Cliente: Ana"));
        QStringList notes;
        for (QLabel* l : card->findChildren<QLabel*>(QStringLiteral("saleHistoryPaymentNotes")))
            notes << l->text();
        QCOMPARE(notes, QStringList{"na loja"});

        AccountFixture f;
        auto s = std::make_shared<Script>();
        s->pendingSales = {FakeReply::json(
            200,
            R"json({"success":true,"data":{"pending_sales":[{"id":11,"remaining_amount":70,"notes":"Venda fiada criada via app - Cliente: Ana (ref. 5997f196615b)"},{"id":12,"remaining_amount":50,"notes":"(ref. 5997f196615c)"}]}})json")};
        f.serve(s);
        // The panel opens with no close or edit handler and a change handler that does nothing;
        // only the pending sales' notes are checked here.
        ModalRoute* route =
            openCustomerDetailPanel(f.showSection(), AccountFixture::opened(), {}, {}, [] {});
        auto* panel = route->findChild<CustomerDetailSidebar*>();
        QTRY_VERIFY_WITH_TIMEOUT(!panel->isLoading(), kHangMs);
        QStringList shown;
        for (QLabel* l : panel->findChildren<QLabel*>(QStringLiteral("pendingSaleNotes")))
            shown << l->text();
        QCOMPARE(shown, QStringList{"Venda fiada criada via app - Cliente: Ana"});
    }

    // More than the R$ 120,00 owed asks first, on "Corrigir valor": Enter
    // keeps the sheet open with nothing sent; going on sends the amount and
    // the message tells the change to hand back.
    void overpayingAsksFirst() {
        // The reply leaves 880 of the 1000 as change, the same figure the question gives for 1000
        // minus the 120 owed.
        AccountFixture f;
        auto s = std::make_shared<Script>();
        s->pay = {FakeReply::json(
            200,
            R"({"success":true,"data":{"processed_sales":[{"status":"completed"},{"status":"completed"}],"total_payment":120,"remaining_payment":880}})")};
        f.serve(s);
        CustomerDetailScreen* page = f.openPage();
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), kHangMs);
        child<QTabBar>(page, QStringLiteral("customerDetailTabs"))->setCurrentIndex(1);
        DebtPaymentSheet* sheet = openSheet(page);
        receive(sheet, QStringLiteral("1000"));
        QPushButton* correct = overpayAnswer(f.window.get(), QStringLiteral("Corrigir valor"));
        QVERIFY(correct);
        QLabel* question = nullptr;
        for (QLabel* l : f.window->findChildren<QLabel*>())
            if (l->isVisible() && l->text().startsWith(QStringLiteral("O valor excede")))
                question = l;
        QVERIFY(question);
        QCOMPARE(
            question->text(),
            QStringLiteral("O valor excede a dívida em R$ 880,00. Devolva R$ 880,00 de troco."));
        // At each size no label on screen may be cut short, as ui_test::cutLabels reports.
        for (const QSize size : {QSize(1366, 768), QSize(1920, 1080), QSize(900, 600)}) {
            f.window->resize(size);
            QTRY_COMPARE(ui_test::cutLabels(f.window.get()), QStringList());
            snapshot(f.window.get(), QStringLiteral("debt_overpay_question_%1").arg(size.width()));
        }
        // Correcting has the focus, so Return picks it: the question closes, the sheet stays and
        // nothing is posted. Receiving again asks again, and going on then posts once.
        QTRY_VERIFY(correct->hasFocus());
        QTest::keyClick(correct, Qt::Key_Return);
        QTRY_VERIFY(!shownAnswer(f.window.get(), QStringLiteral("Corrigir valor")));
        QVERIFY(sheet->isVisible());
        QVERIFY(f.requestsOf("POST").isEmpty());
        QTest::mouseClick(child<QPushButton>(sheet, QStringLiteral("debtPaymentReceive")),
                          Qt::LeftButton);
        QPushButton* go = overpayAnswer(f.window.get(), QStringLiteral("Receber assim"));
        QVERIFY(go);
        QTest::mouseClick(go, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(f.requestsOf("POST").size(), 1, kHangMs);
        QTRY_COMPARE_WITH_TIMEOUT(f.paymentMessage(),
                                  QStringLiteral("Pagamento processado!\nValor: R$ 1000,00\nTroco "
                                                 "a devolver: R$ 880,00\n2 venda(s) "
                                                 "processada(s)"),
                                  kHangMs);
    }

    // The server refuses the payment. The page keeps its data: pending_sales was read only once,
    // so nothing reloaded, and the pay button is usable again.
    void paymentFailureIsShown() {
        AccountFixture f;
        auto s = std::make_shared<Script>();
        s->pay = {
            FakeReply::json(200, R"({"success":false,"message":"Venda #11 não está em aberto"})")};
        f.serve(s);
        CustomerDetailScreen* page = f.openPage();
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), kHangMs);
        receive(openSheet(page), QStringLiteral("10"));
        QTRY_COMPARE_WITH_TIMEOUT(
            f.lastMessage(),
            QStringLiteral("Erro ao processar pagamentos: Exception: Erro ao processar "
                           "pagamentos: Exception: Venda #11 não está em aberto"),
            kHangMs);
        QCOMPARE(f.readCount(QStringLiteral("pending_sales")), 1);  // no reload
        QVERIFY(child<QPushButton>(page, QStringLiteral("customerDetailPay"))->isEnabled());
    }

    // A gone till's journal holds a debt payment of this customer whose
    // reference the damage cut short: it may already be on the account.
    // The next payment first asks whether the account was checked, naming
    // customer and amount; "Ainda não" sends nothing, "Já conferi" sends it.
    void damagedDebtEntryHoldsTheNextPayment() {
        // A second journal file sits beside the test journal. It holds one unconfirmed debt
        // payment of 3000 cents, R$ 30,00, for customer 5, the amount and customer the question
        // must name.
        QTemporaryDir dir;
        QFile gone(
            dir.filePath(QStringLiteral("caixa.") + QString(32, u'b') + QStringLiteral(".json")));
        QVERIFY(gone.open(QIODevice::WriteOnly));
        gone.write(R"j({"version":1,"debt_payments":[{"cents":3000,"customer_id":5,)j"
                   R"j("customer_name":"Maria Oliveira","given_up":false,"method":"dinheiro",)j"
                   R"j("notes":"Pagamento (ref. 0a0b0c)","reads":0,"reference":"0a0b0c",)j"
                   R"j("resent":false,"sale_ids":[11],"sent_at":"2026-12-15T10:10:00Z"}]})j");
        gone.close();
        AccountFixture f;
        // This journal, in the same directory, is the one the page uses for this test, in place of
        // the fixture's.
        TillJournal journal(dir.filePath(QStringLiteral("caixa.json")));
        setSessionJournal(&journal);
        f.serve(std::make_shared<Script>());
        CustomerDetailScreen* page = f.openPage();
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), kHangMs);
        for (const QString& answer : {QStringLiteral("Ainda não"), QStringLiteral("Já conferi")}) {
            // Pending reads are counted per attempt, so the hold's reread can be told apart from
            // earlier loads.
            const int reads = f.readCount(QStringLiteral("pending_sales"));
            receive(openSheet(page), QStringLiteral("10"));
            // overpayAnswer only waits for a visible button with this text; here it belongs to the
            // check question, not to an overpayment.
            QPushButton* button = overpayAnswer(f.window.get(), answer);
            QVERIFY(button);
            QString asked;
            for (const QLabel* label : f.window->findChildren<QLabel*>())
                if (label->isVisible() && label->text().contains(QStringLiteral("danificado")))
                    asked = label->text();
            // The question must name the held amount and the customer, and its text is printed on
            // failure.
            QVERIFY2(asked.contains(QStringLiteral("R$ 30,00")) &&
                         asked.contains(QStringLiteral("Maria Oliveira")),
                     qPrintable(asked));
            QTest::mouseClick(button, Qt::LeftButton);
            if (answer == QStringLiteral("Ainda não")) {
                // Held: the account is read again, and nothing was sent.
                QTRY_VERIFY_WITH_TIMEOUT(f.readCount(QStringLiteral("pending_sales")) > reads,
                                         kHangMs);
                QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), kHangMs);
                QCOMPARE(f.requestsOf("POST").size(), 0);
            }
        }
        // Only the second attempt posts, and afterwards the journal holds nothing for customer 5.
        QTRY_COMPARE_WITH_TIMEOUT(f.requestsOf("POST").size(), 1, kHangMs);
        QVERIFY(journal.holds(5, true).isEmpty());
        // The local journal is destroyed before f, so the session must point back to the fixture's
        // journal first.
        setSessionJournal(&f.journal);
    }

    // One payment at a time: while the reply is awaited the button is busy.
    void paymentCannotBeSentTwice() {
        // The reply is delayed 400 ms so that the busy state can be seen. Neither clicking the
        // disabled button nor calling _processMultiplePayments directly with 10,00 in cash while
        // the first payment is in flight may add a request: exactly one POST is expected.
        AccountFixture f;
        auto s = std::make_shared<Script>();
        FakeReply slow = s->pay.first();
        slow.delayMs = 400;
        s->pay = {slow};
        f.serve(s);
        CustomerDetailScreen* page = f.openPage();
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), kHangMs);
        receive(openSheet(page), QStringLiteral("10"));
        QTRY_VERIFY_WITH_TIMEOUT(page->isPaying(), kHangMs);
        auto* pay = child<QPushButton>(page, QStringLiteral("customerDetailPay"));
        QVERIFY(!pay->isEnabled());
        QTest::mouseClick(pay, Qt::LeftButton);
        awaitTask(page->_processMultiplePayments(
            DebtPaymentChoice{Money::fromCents(1000), PaymentMethod::Cash, {}}));
        QTRY_VERIFY_WITH_TIMEOUT(!page->isPaying(), kHangMs);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), kHangMs);
        QCOMPARE(f.requestsOf("POST").size(), 1);
    }

    // After a payment, the sales read before it are never offered again: a
    // failed reread leaves nothing to pay.
    void failedRereadAfterPaymentDisablesPaying() {
        // The reload after the payment gets a 500 for pending sales. The page must drop the two
        // sales it read before rather than offer them again, and remove the pay button.
        AccountFixture f;
        auto s = std::make_shared<Script>();
        s->pendingSales = {FakeReply::json(200, kPending), FakeReply::json(500, "{}")};
        f.serve(s);
        CustomerDetailScreen* page = f.openPage();
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), kHangMs);
        receive(openSheet(page), QStringLiteral("10"));
        QTRY_COMPARE_WITH_TIMEOUT(f.readCount(QStringLiteral("pending_sales")), 2, kHangMs);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), kHangMs);
        QVERIFY(page->pendingSales().isEmpty());
        QVERIFY(!page->findChild<QPushButton*>(QStringLiteral("customerDetailPay")));
    }

    // A load that ends after a newer one changes nothing.
    void olderLoadNeverOverwritesNewer() {
        // The first customer reply is delayed 300 ms and carries an older name, and the refresh
        // goes as soon as the first request is recorded, its kCustomer reply coming at once. Both
        // loads end (two history reads) with the older one last, and the title must still show the
        // newer name.
        AccountFixture f;
        auto s = std::make_shared<Script>();
        FakeReply old = FakeReply::json(
            200, R"({"success":true,"customer":{"id":5,"name":"Nome Antigo","credit_limit":500}})");
        old.delayMs = 300;
        s->customer = {old, FakeReply::json(200, kCustomer)};
        f.serve(s);
        CustomerDetailScreen* page = f.openPage();
        QTRY_VERIFY_WITH_TIMEOUT(!f.session.backend.requests().isEmpty(), kHangMs);
        QTest::mouseClick(child<QAbstractButton>(page, QStringLiteral("customerDetailRefresh")),
                          Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(f.readCount(QStringLiteral("sales_history")), 2, kHangMs);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), kHangMs);
        QApplication::processEvents();
        QCOMPARE(child<QLabel>(page, QStringLiteral("customerDetailTitle"))->text(),
                 QStringLiteral("Maria Oliveira"));
    }

    // ---- the panel ---------------------------------------------------------

    void panelShowsAccount() {
        // The three open sales owe 70 + 50 + 5 = 125, the pay button's figure; only the two with
        // days_overdue get an overdue line, singular for 1 day.
        AccountFixture f;
        auto s = std::make_shared<Script>();
        s->customer = {FakeReply::json(
            200,
            R"({"success":true,"customer":{"id":5,"name":"joana","credit_limit":500,"pending_debt":120,"address":"","city":"Recife"}})")};
        s->pendingSales = {FakeReply::json(
            200,
            R"({"success":true,"data":{"pending_sales":[{"id":11,"remaining_amount":70,"days_overdue":1},{"id":12,"remaining_amount":50,"days_overdue":2},{"id":13,"remaining_amount":5}]}})")};
        f.serve(s);
        QWidget* section = f.showSection();
        // With the name cleared, the initial before loading is C and edit is disabled; after
        // loading, the initial is the loaded name's first letter, capitalised.
        Customer c = AccountFixture::opened();
        c.name.clear();
        auto events = std::make_shared<QStringList>();
        ModalRoute* route = openCustomerDetailPanel(
            section, c, [events] { events->append("close"); }, {},
            [events] { events->append("changed"); });
        auto* panel = route->findChild<CustomerDetailSidebar*>();
        QCOMPARE(child<QLabel>(panel, QStringLiteral("customerDetailInitial"))->text(),
                 QStringLiteral("C"));
        QVERIFY(!child<QPushButton>(panel, QStringLiteral("customerDetailEdit"))->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!panel->isLoading(), kHangMs);
        QCOMPARE(child<QLabel>(panel, QStringLiteral("customerDetailInitial"))->text(),
                 QStringLiteral("J"));
        QVERIFY(panel->findChild<QLabel*>(QStringLiteral("customerDetailOwing")));
        QVERIFY(child<QWidget>(panel, QStringLiteral("customerDetailHeader"))
                    ->property("owing")
                    .toBool());
        QStringList overdue;
        for (QLabel* l : panel->findChildren<QLabel*>(QStringLiteral("pendingSaleOverdue")))
            overdue << l->text();
        QCOMPARE(overdue, (QStringList{"1 dia em atraso", "2 dias em atraso"}));
        QCOMPARE(child<QPushButton>(panel, QStringLiteral("customerDetailPay"))->text(),
                 QStringLiteral("Pagar Vendas: R$ 125,00"));
        // No document, phone, e-mail or birth date; an empty address still opens the section.
        QCOMPARE(child<QWidget>(panel, QStringLiteral("basicInfoCard"))
                     ->findChild<QLabel*>(QStringLiteral("infoNone"))
                     ->text(),
                 QStringLiteral("Nenhuma informação disponível"));
        // The address is empty but the city is not, so the address card still has a row, carrying
        // the city.
        QWidget* address = child<QWidget>(panel, QStringLiteral("addressCard"));
        QCOMPARE(address->findChild<QWidget*>(QStringLiteral("infoRow"))
                     ->property("infoValue")
                     .toString(),
                 QStringLiteral("Recife"));
        QCOMPARE(child<QLabel>(panel, QStringLiteral("historyCountBadge"))->text(),
                 QStringLiteral("1"));
        // The panel has slid fully in once its right edge meets the window's.
        QTRY_COMPARE_WITH_TIMEOUT(panel->mapTo(f.window.get(), QPoint()).x() + panel->width(),
                                  f.window->width(), kHangMs);
        snapshot(f.window.get(), QStringLiteral("customer_detail_panel"));

        // "Fechar": the panel stays while it slides out, then the host hears of it.
        QTest::mouseClick(child<QPushButton>(panel, QStringLiteral("customerDetailFooterClose")),
                          Qt::LeftButton);
        QVERIFY(events->isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(*events, QStringList{"close"}, kHangMs);
    }

    // After a payment the panel reloads, tells the host, and keeps figures a
    // failed reread could not replace; open sales it could not reread are gone.
    void panelAfterPayment() {
        // The second credit read and the second pending read fail, so the reload after the payment
        // can replace neither.
        AccountFixture f;
        auto s = std::make_shared<Script>();
        s->credit = {FakeReply::json(200, kCredit), FakeReply::json(500, "{}")};
        s->pendingSales = {FakeReply::json(200, kPending), FakeReply::json(500, "{}")};
        f.serve(s);
        QWidget* section = f.showSection();
        auto events = std::make_shared<QStringList>();
        ModalRoute* route = openCustomerDetailPanel(
            section, AccountFixture::opened(), [events] { events->append("close"); },
            [events] { events->append("edit"); }, [events] { events->append("changed"); });
        auto* panel = route->findChild<CustomerDetailSidebar*>();
        QTRY_VERIFY_WITH_TIMEOUT(!panel->isLoading(), kHangMs);
        QTest::mouseClick(child<QPushButton>(panel, QStringLiteral("customerDetailEdit")),
                          Qt::LeftButton);
        // The edit handler runs at once on the click.
        QCOMPARE(*events, QStringList{"edit"});
        receive(openSheet(panel), QStringLiteral("120"));
        QTRY_COMPARE_WITH_TIMEOUT(f.requestsOf("POST").size(), 1, kHangMs);
        // Both pending sales are paid in one request.
        QCOMPARE(f.requestsOf("POST").first().jsonBody().value("sale_ids").toArray().size(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(*events, (QStringList{"edit", "changed"}), kHangMs);
        QTRY_COMPARE_WITH_TIMEOUT(f.readCount(QStringLiteral("sales_history")), 2, kHangMs);
        QTRY_VERIFY_WITH_TIMEOUT(!panel->isLoading(), kHangMs);
        // Used credit stays at 120 from the first read, which the failed reread left in place,
        // while the pending sales and the pay button are gone. The default pay reply settles both
        // sales, hence the message.
        QCOMPARE(child<QLabel>(panel, QStringLiteral("sidebarUsed"))->text(),
                 QStringLiteral("R$ 120,00"));
        QVERIFY(panel->pendingSales().isEmpty());
        QVERIFY(!panel->findChild<QPushButton*>(QStringLiteral("customerDetailPay")));
        QTRY_COMPARE_WITH_TIMEOUT(f.paymentMessage(),
                                  QStringLiteral("Pagamento processado!\n✓ 2 quitadas"), kHangMs);
    }
};

#endif

// Builds the application object and runs each slot of TestCreditAccount in turn.
QTEST_MAIN(TestCreditAccount)
#include "tst_credit_account.moc"
