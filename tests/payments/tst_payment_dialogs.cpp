// The payment sheet, the cash-received dialog and the provider page, driven
// offscreen as a seller would.
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include "await_task.h"
#include "hang_wait.h"
#include "program_look.h"
#include "screens/payments/mercado_pago_payment_screen.h"
#include "screens/payments/payment_method_dialog.h"
#include "screens/payments/qr_code_view.h"
#include "services/app_config.h"
#include "services/mercado_pago_service.h"
#include "services/pix_payment_session.h"
#include "utils/money.h"
#include "widgets/common/app_window.h"
#include "widgets/common/motion.h"
#include "widgets/common/navigator.h"
#include "widgets/common/snack_bar.h"
#include "window_fixture.h"

using ui_test::child;

namespace {

// Swaps every single quote for a double quote, so JSON can be written in C++ literals without
// escapes: {'id':1} becomes {"id":1}. It also swaps quotes inside values, so the text must contain
// no apostrophe meant to stay.
QByteArray jq(QByteArray text) {
    return text.replace('\'', '"');
}

// Object names carry the method without accents or blanks.
QString key(QString method) {
    // Turns a method label into its object-name suffix: "Cartão" gives "Cartao" and "Mercado Pago"
    // gives "MercadoPago". Only "ã" is replaced; any other accented letter passes through
    // unchanged.
    return method.replace(QStringLiteral("ã"), QStringLiteral("a")).remove(' ');
}

// Clicks the method's card 12 px in from its top-left corner, well inside the card. Clicking a
// card toggles it, so choosing an already chosen method takes it out again, and several tests rely
// on this.
void choose(QWidget* root, const QString& method) {
    QTest::mouseClick(child(root, QStringLiteral("paymentOption_") + key(method)), Qt::LeftButton,
                      {}, QPoint(12, 12));
}

// Returns the amount field's text exactly as the sheet formatted it, so callers compare against
// strings such as "35.00" rather than numbers.
QString fieldOf(QWidget* root, const QString& method) {
    return child<QLineEdit>(root, QStringLiteral("paymentAmount_") + key(method))->text();
}

// Clears the field by selecting all and pressing Backspace, then types each character as a key
// event. The sheet's edit handlers therefore run as they would for a seller, which setText would
// not cause. With empty keys the field is simply left empty.
void typeInto(QLineEdit* field, const QString& keys) {
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    for (const QChar c : keys) ui_test::typeChar(field, c);
}

// Builds a provider payment reply with id 555, reference "77" and a QR code text. The default
// amount 20.5 matches the 2050-cent requests below. Status and amount are spliced into the JSON
// unquoted, so the amount must be a valid JSON number.
QByteArray payment(const QByteArray& status, const QByteArray& amount = "20.5") {
    return jq("{'id':555,'status':'" + status + "','transaction_amount':" + amount +
              ",'external_reference':'77','point_of_interaction':{'transaction_data':{'qr_code':'"
              "00020126PIX-77-CODE'}}}");
}

// The shown button named `name` (a rebuilt page keeps the old one until it is deleted).
QPushButton* shownButton(QWidget* page, const char* name) {
    // findChildren also returns the hidden button of a page that is being rebuilt. The first
    // visible match is returned, or nullptr when none is shown.
    for (QPushButton* b : page->findChildren<QPushButton*>(QString::fromLatin1(name)))
        if (b->isVisible()) return b;
    return nullptr;
}

// A payment of the sheet in cents: its share and, for cash, what was
// received and the change.
ChosenPayment cents(PaymentMethod method, qint64 amount, std::optional<qint64> paid = {},
                    std::optional<qint64> change = {}) {
    // Builds an expected payment. amountPaid and change stay unset unless given, so comparing
    // against this also checks that they are absent for non-cash methods.
    ChosenPayment payment{method, Money::fromCents(amount)};
    if (paid) payment.amountPaid = Money::fromCents(*paid);
    if (change) payment.change = Money::fromCents(*change);
    return payment;
}

}  // namespace

// Registers the list type so QTest can use it as a data column in
// sheetHandsBackTypedPayments_data.
Q_DECLARE_METATYPE(QList<ChosenPayment>)

class TestPaymentDialogs : public QObject {
    Q_OBJECT

    std::unique_ptr<ui_test::WindowFixture> m_fx;
    // The fixture's top-level window, which hosts both the sheets and the pages.
    QWidget* window() const { return m_fx->window.get(); }

private slots:
    // Runs once before every test in the class, so the look is applied a single time.
    void initTestCase() { setUpLook(); }
    // Each test gets a new fixture. It pushes an empty root page, so the provider page opens on
    // top of it and a later pop returns to that root. The window is shown so that visibility,
    // focus and hit testing behave as they do on screen.
    void init() {
        m_fx = std::make_unique<ui_test::WindowFixture>();
        m_fx->navigator()->setRoot(new QWidget);
        m_fx->window->show();
    }
    // Destroying the fixture takes down any sheet, dialog or page left open, so nothing leaks into
    // the next test.
    void cleanup() { m_fx.reset(); }

    // Worked splits. 100.00 over three methods becomes 35 + 35 + 30. 112.00 becomes 37.33 + 37.33
    // + 37.34, with the leftover cent on the last method. For 3.00 over two methods the expected
    // fields are 0.00 and 3.00, which must keep Confirmar disabled.
    void sheetSpreadsAndConfirms_data() {
        QTest::addColumn<double>("total");
        QTest::addColumn<QStringList>("methods");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("canConfirm");
        QTest::newRow("three methods in fives")
            << 100.0 << QStringList{"Cartão", "PIX", "Mercado Pago"}
            << QStringList{"35.00", "35.00", "30.00"} << "Valor completo!" << true;
        QTest::newRow("thirds in cents")
            << 112.0 << QStringList{"Cartão", "PIX", "Mercado Pago"}
            << QStringList{"37.33", "37.33", "37.34"} << "Valor completo!" << true;
        // Not "Valor completo!" in green beside a grey Confirmar: the line says why.
        QTest::newRow("a zero share keeps Confirmar off")
            << 3.0 << QStringList{"Cartão", "PIX"} << QStringList{"0.00", "3.00"}
            << "Cartão está com R$ 0.00: informe um valor ou desmarque" << false;
    }
    // Chooses the methods in order and checks each field, the status line and its icon, the
    // subtitle and Confirmar. A row that cannot confirm is closed and must yield nothing.
    // Otherwise the result must list the methods in click order, with amounts that add up to the
    // total to the cent.
    void sheetSpreadsAndConfirms() {
        QFETCH(double, total);
        QFETCH(QStringList, methods);
        QFETCH(QStringList, fields);
        QFETCH(QString, status);
        QFETCH(bool, canConfirm);
        // The sheet is looked up right after the call, so showPaymentMethodDialog must have
        // created it before returning its task.
        auto task = showPaymentMethodDialog(Money::fromDouble(total), window());
        auto* sheet = child<PaymentMethodDialog>(window(), "paymentMethodDialog");
        for (const QString& m : methods) choose(sheet, m);
        for (int i = 0; i < methods.size(); ++i) QCOMPARE(fieldOf(sheet, methods[i]), fields[i]);
        QCOMPARE(child<QLabel>(sheet, "paymentStatus")->text(), status);
        // The success tick only where Confirmar goes on.
        QCOMPARE(child(sheet, "paymentStatusIcon")->property("iconName").toString() ==
                     QLatin1String("check_circle"),
                 canConfirm);
        // Each data row saves its own snapshot, named after the row's tag.
        ui_test::snapshot(window(),
                          QStringLiteral("payment_sheet_%1").arg(QTest::currentDataTag()));
        QCOMPARE(child<QLabel>(sheet, "paymentSubtitle")->text(),
                 QStringLiteral("Múltiplas formas de pagamento"));
        auto* confirm = child<QPushButton>(sheet, "paymentConfirmButton");
        QCOMPARE(confirm->isEnabled(), canConfirm);
        if (!canConfirm) {
            QTest::mouseClick(child(sheet, "paymentCloseButton"), Qt::LeftButton);
            // Closing the sheet ends the task with an empty optional rather than a choice.
            QVERIFY(!awaitTask(std::move(task)));
            return;
        }
        QTest::mouseClick(confirm, Qt::LeftButton);
        const std::optional<PaymentChoice> result = awaitTask(std::move(task));
        QVERIFY(result);
        QCOMPARE(result->hasMultiple, true);
        // Compared as doubles; the totals used here (100.0, 112.0, 3.0) are exact in binary.
        QCOMPARE(result->total.toDouble(), total);
        const QList<ChosenPayment>& payments = result->payments;
        QCOMPARE(payments.size(), methods.size());
        qint64 sum = 0;
        for (int i = 0; i < payments.size(); ++i) {
            QCOMPARE(payment_method::label(payments[i].method), methods[i]);
            QCOMPARE(QString::number(payments[i].amount.toDouble(), 'f', 2), fields[i]);
            sum += payments[i].amount.cents();
        }
        // qRound64 rounds total × 100 to whole cents, so a total such as 112.0 expects 11200. The
        // check fails if the split loses or adds a cent.
        QCOMPARE(sum, qRound64(total * 100));
    }

    void typingRewritesTheOthers() {
        // 15000 cents is R$ 150.00, the total every step below is measured against.
        auto task = showPaymentMethodDialog(Money::fromCents(15000), window());
        auto* sheet = child<PaymentMethodDialog>(window(), "paymentMethodDialog");
        choose(sheet, "Cartão");
        // One method: no amount field, single summary, Confirmar on.
        QVERIFY(!child(sheet, "paymentAmount_Cartao")->isVisible());
        QCOMPARE(child<QLabel>(sheet, "paymentTotalValue")->text(), QStringLiteral("R$ 150.00"));
        choose(sheet, "PIX");
        // The card's field exists only once a second method makes the sale a split.
        auto* card = child<QLineEdit>(sheet, "paymentAmount_Cartao");
        // 1, 2, comma, 5 gives 12,50: the comma is the shop's decimal separator.
        typeInto(card, QStringLiteral("12,5"));
        // The typed field keeps its raw text, while the other method's field is rewritten: 150.00
        // − 12.50 = 137.50 for PIX.
        QCOMPARE(card->text(), QStringLiteral("12,5"));
        QCOMPARE(fieldOf(sheet, "PIX"), QStringLiteral("137.50"));
        // 170 exceeds the 150.00 total by 20.00. PIX drops to 0.00 rather than going negative, the
        // status reports the excess, and Confirmar turns off.
        typeInto(card, QStringLiteral("170"));
        QCOMPARE(fieldOf(sheet, "PIX"), QStringLiteral("0.00"));
        QCOMPARE(child<QLabel>(sheet, "paymentStatus")->text(),
                 QStringLiteral("Valor excedente: R$ 20.00"));
        QVERIFY(!child<QPushButton>(sheet, "paymentConfirmButton")->isEnabled());
        // The round-values chip replaces the typed amounts: 80.00 on the card and 70.00 on PIX,
        // which add up to 150.00.
        QTest::mouseClick(child(sheet, "quickChip_round_values"), Qt::LeftButton);
        QCOMPARE(card->text(), QStringLiteral("80.00"));
        QCOMPARE(fieldOf(sheet, "PIX"), QStringLiteral("70.00"));
        QTest::mouseClick(child(sheet, "paymentCancelButton"), Qt::LeftButton);
        // Cancel ends the task with nothing, like the close button.
        QVERIFY(!awaitTask(std::move(task)));
    }

    // Cash asks what was received; cancelling it leaves the sheet as it was.
    void cashAsksTheAmountReceived() {
        // 4250 cents is R$ 42.50, the sale total shown as due in the cash dialog.
        auto task = showPaymentMethodDialog(Money::fromCents(4250), window());
        auto* sheet = child<PaymentMethodDialog>(window(), "paymentMethodDialog");
        choose(sheet, "Dinheiro");
        auto* confirm = child<QPushButton>(sheet, "paymentConfirmButton");
        // With cash as the only method, Confirmar opens the cash dialog instead of finishing the
        // sheet's task.
        QTest::mouseClick(confirm, Qt::LeftButton);
        auto* cash = child<CashAmountDialog>(window(), "cashAmountDialog");
        QCOMPARE(child<QLabel>(cash, "cashSubtitle")->text(),
                 QStringLiteral("Informe o valor recebido do cliente"));
        QCOMPARE(child<QLabel>(cash, "cashDueLabel")->text(), QStringLiteral("Total da Venda:"));
        QCOMPARE(child<QLabel>(cash, "cashDueValue")->text(), QStringLiteral("R$ 42.50"));
        QTest::mouseClick(child(cash, "cashCancelButton"), Qt::LeftButton);
        // Polls until the sheet turns Confirmar back on after the dialog is cancelled, failing
        // after kHangMs.
        QTRY_VERIFY_WITH_TIMEOUT(confirm->isEnabled(), kHangMs);
        // Cancelling the cash dialog must not unchoose cash.
        QVERIFY(sheet->split().isChosen(PaymentMethod::Cash));

        QTest::mouseClick(confirm, Qt::LeftButton);
        // Waits for a dialog other than the cancelled one, which can still be found by name until
        // it is deleted.
        QTRY_VERIFY_WITH_TIMEOUT(
            window()->findChild<CashAmountDialog*>("cashAmountDialog") &&
                window()->findChild<CashAmountDialog*>("cashAmountDialog") != cash,
            kHangMs);
        cash = child<CashAmountDialog>(window(), "cashAmountDialog");
        // The new dialog's amount field has the keyboard focus as soon as it appears, so the
        // seller can type at once.
        QCOMPARE(QApplication::focusWidget(), cash->amountField());
        typeInto(cash->amountField(), QStringLiteral("50"));
        // 50.00 received against 42.50 due gives 7.50 in change.
        QCOMPARE(child<QLabel>(cash, "cashStatusTitle")->text(), QStringLiteral("Troco"));
        QCOMPARE(child<QLabel>(cash, "cashStatusValue")->text(), QStringLiteral("R$ 7.50"));
        ui_test::snapshot(window(), QStringLiteral("cash_dialog_change"));
        // Return in the amount field confirms the dialog, which also completes the sheet's task.
        QTest::keyClick(cash->amountField(), Qt::Key_Return);
        const std::optional<PaymentChoice> result = awaitTask(std::move(task));
        QVERIFY(result);
        const ChosenPayment entry = result->payments.first();
        QCOMPARE(payment_method::label(entry.method), QStringLiteral("Dinheiro"));
        // Share 4250, received 5000 and change 750 cents, which is 5000 − 4250.
        QCOMPARE(entry.amount, Money::fromCents(4250));
        QCOMPARE(entry.amountPaid, std::optional<Money>(Money::fromCents(5000)));
        QCOMPARE(entry.change, std::optional<Money>(Money::fromCents(750)));
        // A single cash payment is not reported as multiple.
        QCOMPARE(result->hasMultiple, false);
    }

    // "Pagar com múltiplas formas" stays a split while the first method is
    // chosen: Confirmar waits for a second one and says so, and Enter opens
    // no cash dialog for the whole sale. Left by its own button, the one
    // method pays everything; the cash dialog then leaves on Escape.
    void splitWaitsForASecondMethod_data() {
        // Three window sizes; the snapshot names carry the width.
        QTest::addColumn<QSize>("size");
        QTest::newRow("900x600") << QSize(900, 600);
        QTest::newRow("1366x768") << QSize(1366, 768);
        QTest::newRow("1920x1080") << QSize(1920, 1080);
    }
    // 5000 cents is R$ 50.00, so a two-way split gives 25.00 each. In split mode a single chosen
    // method shows its field and keeps Confirmar off until a second one is chosen.
    void splitWaitsForASecondMethod() {
        QFETCH(QSize, size);
        window()->resize(size);
        auto task = showPaymentMethodDialog(Money::fromCents(5000), window());
        auto* sheet = child<PaymentMethodDialog>(window(), "paymentMethodDialog");
        auto* multiple = child<QPushButton>(sheet, "paymentMultipleButton");
        auto* confirm = child<QPushButton>(sheet, "paymentConfirmButton");
        // The multiple button is pressed before any method is chosen, so the first choice is made
        // in split mode.
        QTest::mouseClick(multiple, Qt::LeftButton);
        choose(sheet, "Dinheiro");
        QCOMPARE(child<QLabel>(sheet, "paymentSubtitle")->text(),
                 QStringLiteral("Múltiplas formas de pagamento"));
        QCOMPARE(child<QLabel>(sheet, "paymentStatus")->text(),
                 QStringLiteral("Escolha mais uma forma de pagamento"));
        QVERIFY(child(sheet, "paymentAmount_Dinheiro")->isVisible());
        QVERIFY(!confirm->isEnabled());
        QVERIFY(multiple->isVisible());
        // In split mode the same button offers the way back to a single method.
        QCOMPARE(multiple->text(), QStringLiteral("Pagar com uma forma só"));
        ui_test::snapshot(window(), QStringLiteral("payment_split_waits_%1").arg(size.width()));
        // Return on the cash card while Confirmar is off. processEvents lets any queued opening
        // happen before checking that no cash dialog appeared.
        QTest::keyClick(child(sheet, "paymentOption_Dinheiro"), Qt::Key_Return);
        QCoreApplication::processEvents();
        QVERIFY(!window()->findChild<CashAmountDialog*>("cashAmountDialog"));
        choose(sheet, "PIX");
        // Adding PIX halves the 50.00 total: 25.00 each.
        QCOMPARE(fieldOf(sheet, "Dinheiro"), QStringLiteral("25.00"));
        QCOMPARE(fieldOf(sheet, "PIX"), QStringLiteral("25.00"));
        QVERIFY(confirm->isEnabled());
        // With two methods chosen the split is real, so the toggle button is hidden.
        QVERIFY(!multiple->isVisible());
        choose(sheet, "PIX");  // the split made and undone: one method pays it all
        QVERIFY(confirm->isEnabled());
        QCOMPARE(child<QLabel>(sheet, "paymentSubtitle")->text(),
                 QStringLiteral("Escolha como deseja receber"));

        // Cash was still chosen, so this click leaves no method. The multiple button then starts
        // split mode again, and choosing cash gives a split that is waiting for a second method.
        choose(sheet, "Dinheiro");
        QTest::mouseClick(multiple, Qt::LeftButton);
        choose(sheet, "Dinheiro");
        QVERIFY(!confirm->isEnabled());
        // Leaving split mode with cash alone hides its field and turns Confirmar on for the whole
        // sale.
        QTest::mouseClick(multiple, Qt::LeftButton);  // "Pagar com uma forma só"
        QCOMPARE(child<QLabel>(sheet, "paymentSubtitle")->text(),
                 QStringLiteral("Escolha como deseja receber"));
        QVERIFY(!child(sheet, "paymentAmount_Dinheiro")->isVisible());
        QVERIFY(confirm->isEnabled());
        QTest::mouseClick(confirm, Qt::LeftButton);
        CashAmountDialog* cash = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (cash = window()->findChild<CashAmountDialog*>("cashAmountDialog")), kHangMs);
        // The cash dialog asks for the full 50.00, not a share.
        QCOMPARE(child<QLabel>(cash, "cashDueValue")->text(), QStringLiteral("R$ 50.00"));
        // 20 falls short of 50.00, so this dialog could not be confirmed; Escape leaves it
        // instead.
        typeInto(cash->amountField(), QStringLiteral("20"));
        ui_test::snapshot(window(), QStringLiteral("cash_dialog_%1").arg(size.width()));
        QTest::keyClick(cash->amountField(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!window()->findChild<CashAmountDialog*>("cashAmountDialog"),
                                 kHangMs);
        // Escape closes only the cash dialog; the sheet's task is still running.
        QVERIFY(!task.isReady());  // the sheet stays, with its choice
        QTRY_VERIFY_WITH_TIMEOUT(confirm->isEnabled(), kHangMs);
        QVERIFY(sheet->split().isChosen(PaymentMethod::Cash));
        // The sheet is closed by hand so its task ends with nothing.
        QTest::mouseClick(child(sheet, "paymentCloseButton"), Qt::LeftButton);
        QVERIFY(!awaitTask(std::move(task)));
    }

    // What the sheet hands the checkout, chosen and typed as a seller would:
    // each method as itself, and every amount in cents, the change exactly
    // what was received less the cash share.
    void sheetHandsBackTypedPayments_data() {
        // Worked rows. 19.24 paid with 20 gives 0.76 change. With 33.33 typed as the cash share of
        // 100.00, the card gets 66.67, and 40 received gives 6.67 change. Cash 5.36 received
        // exactly has change 0, set rather than absent, and the provider gets 45.50 − 5.36 =
        // 40.14. PIX and card split 87.50 as 45.00 and 42.50.
        QTest::addColumn<double>("total");
        QTest::addColumn<QStringList>("methods");  // clicked in this order
        QTest::addColumn<QString>("cashShare");    // typed into the cash field; empty: none
        QTest::addColumn<QString>("received");     // typed into the cash dialog; empty: none
        QTest::addColumn<QList<ChosenPayment>>("expected");
        using M = PaymentMethod;
        QTest::newRow("cash alone") << 19.24 << QStringList{"Dinheiro"} << ""
                                    << "20" << QList<ChosenPayment>{cents(M::Cash, 1924, 2000, 76)};
        QTest::newRow("card, then a typed cash share")
            << 100.0 << QStringList{"Cartão", "Dinheiro"} << "33,33"
            << "40" << QList<ChosenPayment>{cents(M::Card, 6667), cents(M::Cash, 3333, 4000, 667)};
        QTest::newRow("exact cash beside the provider")
            << 45.5 << QStringList{"Dinheiro", "Mercado Pago"} << "5,36"
            << "5,36"
            << QList<ChosenPayment>{cents(M::Cash, 536, 536, 0), cents(M::MercadoPago, 4014)};
        QTest::newRow("pix and card, no cash dialog")
            << 87.5 << QStringList{"PIX", "Cartão"} << ""
            << "" << QList<ChosenPayment>{cents(M::Pix, 4500), cents(M::Card, 4250)};
    }
    // Clicks the methods, types the cash share if the row has one, then confirms. When a received
    // amount is given, the cash dialog must appear and is confirmed with Return. The payments
    // handed back are compared field by field, in click order.
    void sheetHandsBackTypedPayments() {
        QFETCH(double, total);
        QFETCH(QStringList, methods);
        QFETCH(QString, cashShare);
        QFETCH(QString, received);
        QFETCH(QList<ChosenPayment>, expected);
        auto task = showPaymentMethodDialog(Money::fromDouble(total), window());
        auto* sheet = child<PaymentMethodDialog>(window(), "paymentMethodDialog");
        for (const QString& m : methods) choose(sheet, m);
        // The share is typed after all methods are chosen, so the other method's amount is
        // rewritten from it.
        if (!cashShare.isEmpty())
            typeInto(child<QLineEdit>(sheet, "paymentAmount_Dinheiro"), cashShare);
        QTest::mouseClick(child(sheet, "paymentConfirmButton"), Qt::LeftButton);
        if (!received.isEmpty()) {
            CashAmountDialog* cash = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT(
                (cash = window()->findChild<CashAmountDialog*>("cashAmountDialog")), kHangMs);
            typeInto(cash->amountField(), received);
            QTest::keyClick(cash->amountField(), Qt::Key_Return);
        }
        const std::optional<PaymentChoice> result = awaitTask(std::move(task));
        QVERIFY(result);
        // hasMultiple is true exactly when more than one method was clicked.
        QCOMPARE(result->hasMultiple, methods.size() > 1);
        QCOMPARE(result->total.cents(), qRound64(total * 100));
        QCOMPARE(result->payments.size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i) {
            const ChosenPayment& got = result->payments[i];
            QCOMPARE(int(got.method), int(expected[i].method));
            QCOMPARE(got.amount, expected[i].amount);
            QCOMPARE(got.amountPaid, expected[i].amountPaid);
            QCOMPARE(got.change, expected[i].change);
            // The sheet fills in no provider payment id for any method, the provider one included.
            QVERIFY(!got.providerPaymentId);
        }
    }

    // Worked states for a due of 42.50. 40 leaves 2.50 missing. 50,5 reads as 50.50 and gives 8.00
    // change. 37.34 against 37.33 gives 0.01 change. A third decimal key is dropped, so 9,999
    // stays 9,99, which is 0.01 short of 10.00. 1.234,56 keeps its grouping dot and reads as
    // 1234.56, leaving 234.56 change from 1000.
    void cashDialogStates_data() {
        QTest::addColumn<double>("due");
        QTest::addColumn<bool>("partial");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("canConfirm");
        QTest::newRow("exact") << 42.5 << false << "42.50"
                               << "42.50"
                               << "Valor exato - sem troco"
                               << "" << true;
        QTest::newRow("short") << 42.5 << false << "40"
                               << "40"
                               << "Valor insuficiente"
                               << "Faltam R$ 2.50" << false;
        QTest::newRow("empty") << 42.5 << false << ""
                               << ""
                               << ""
                               << "" << false;
        QTest::newRow("decimal comma") << 42.5 << true << "50,5"
                                       << "50,5"
                                       << "Troco"
                                       << "R$ 8.00" << true;
        QTest::newRow("a cent of change on a share") << 37.33 << true << "37.34"
                                                     << "37.34"
                                                     << "Troco"
                                                     << "R$ 0.01" << true;
        QTest::newRow("third decimal dropped") << 10.0 << true << "9,999"
                                               << "9,99"
                                               << "Valor insuficiente"
                                               << "Faltam R$ 0.01" << false;
        QTest::newRow("grouping dot") << 1000.0 << false << "1.234,56"
                                      << "1.234,56"
                                      << "Troco"
                                      << "R$ 234.56" << true;
    }
    // Opens the cash dialog on its own. partial only switches the subtitle and due label between a
    // cash share and the whole sale. It then types the row's keys and checks the field, the status
    // panel and Confirmar.
    void cashDialogStates() {
        QFETCH(double, due);
        QFETCH(bool, partial);
        QFETCH(QString, keys);
        QFETCH(QString, field);
        QFETCH(QString, title);
        QFETCH(QString, value);
        QFETCH(bool, canConfirm);
        auto task = showCashAmountDialog(Money::fromDouble(due), partial, window());
        auto* cash = child<CashAmountDialog>(window(), "cashAmountDialog");
        QCOMPARE(child<QLabel>(cash, "cashSubtitle")->text(),
                 partial ? QStringLiteral("Informe o valor recebido em dinheiro")
                         : QStringLiteral("Informe o valor recebido do cliente"));
        QCOMPARE(
            child<QLabel>(cash, "cashDueLabel")->text(),
            partial ? QStringLiteral("Valor em Dinheiro:") : QStringLiteral("Total da Venda:"));
        // Typing "1" first leaves a non-empty field before the row's keys. The empty row then
        // proves that the panel hides again and Confirmar turns off when the field is cleared.
        typeInto(cash->amountField(), QStringLiteral("1"));
        typeInto(cash->amountField(), keys);
        QCOMPARE(cash->amountField()->text(), field);
        auto* panel = child(cash, "cashStatusPanel");
        // The status panel is visible exactly when the row expects a title; an empty field shows
        // no panel.
        QCOMPARE(panel->isVisible(), !title.isEmpty());
        if (!title.isEmpty()) QCOMPARE(child<QLabel>(cash, "cashStatusTitle")->text(), title);
        if (!value.isEmpty()) QCOMPARE(child<QLabel>(cash, "cashStatusValue")->text(), value);
        QCOMPARE(child<QPushButton>(cash, "cashConfirmButton")->isEnabled(), canConfirm);
        QTest::mouseClick(child(cash, "cashCancelButton"), Qt::LeftButton);
        // Cancel ends the task with nothing.
        QVERIFY(!awaitTask(std::move(task)));
    }

    // The provider page against a fake provider.
    void pixPageFlow() {
        // The fake provider lives for this test only. The configuration below points the payment
        // API at it, with a "/mp" prefix that every path registered here begins with.
        FakeBackend provider;
        AppConfig::setPaymentApiRoot(provider.baseUrl() + QStringLiteral("/mp"));
        AppConfig::setPaymentAccessToken(QStringLiteral("tok"));
        provider.on("POST", "/mp/v1/payments", FakeReply::json(201, payment("pending")));
        // Successive status checks get pending, then rejected, then approved, one reply per
        // request, as the three messages and the final approval below show.
        provider.on("GET", "/mp/v1/payments/555",
                    QList<FakeReply>{FakeReply::json(200, payment("pending")),
                                     FakeReply::json(200, payment("rejected")),
                                     FakeReply::json(200, payment("approved"))});
        QStringList shown;
        // No e-mail (std::nullopt). The callback records each payment id for which the QR code is
        // shown.
        ProviderRequest request{std::nullopt, "Venda #77 - Parcial (Mercado Pago)", "77",
                                Money::fromCents(2050),
                                [&shown](const QString& id, const QString&) { shown.append(id); }};
        // The page is pushed onto the navigator; QTRY waits for it, because it may appear only
        // after the call returns.
        auto task = MercadoPagoPaymentScreen::open(request, window());
        QTRY_VERIFY_WITH_TIMEOUT(window()->findChild<MercadoPagoPaymentScreen*>(), kHangMs);
        auto* page = window()->findChild<MercadoPagoPaymentScreen*>();
        QCOMPARE(m_fx->navigator()->currentPage(), page);
        QCOMPARE(child<QLabel>(page, "paymentAmount")->text(), QStringLiteral("R$ 20.50"));
        QCOMPARE(child<QPushButton>(page, "payButton")->text(), QStringLiteral("Gerar PIX"));
        QTest::mouseClick(child(page, "payButton"), Qt::LeftButton);
        // The QR code appears only after the create request has been answered.
        QTRY_VERIFY_WITH_TIMEOUT(page->findChild<QrCodeView*>("pixQrCode"), kHangMs);
        // Without an e-mail the provider gets the placeholder payer.
        QVERIFY(provider.last().body.contains(jq(
            "'payer':{'email':'" + MercadoPagoPaymentScreen::kUnidentifiedPayer.toUtf8() + "'}")));
        // The callback ran once, with the id from the create reply.
        QCOMPARE(shown, QStringList{"555"});
        auto* qr = page->findChild<QrCodeView*>("pixQrCode");
        QCOMPARE(qr->text(), QStringLiteral("00020126PIX-77-CODE"));
        QCOMPARE(qr->size(), QSize(250, 250));
        // Whole device pixels per module, the code and its quiet zone inside the square.
        for (qreal dpr : {1.0, 1.25, 2.0}) {
            // modulePixels must return the largest whole scale at which the matrix plus 8 extra
            // modules fits in 250 × dpr device pixels. For a 25-module matrix at dpr 1: 33 × 7 =
            // 231 fits and 33 × 8 = 264 does not, so the scale is 7.
            const int scale = qr->modulePixels(dpr);
            QVERIFY(scale >= 1);
            QVERIFY((qr->matrix().size + 8) * scale <= int(250 * dpr));
            QVERIFY((qr->matrix().size + 8) * (scale + 1) > int(250 * dpr));
        }
        // Once a PIX is shown, "Gerar PIX" is gone or hidden, so the seller cannot create a second
        // one.
        QVERIFY(page->findChild<QPushButton*>("payButton") == nullptr ||
                !page->findChild<QPushButton*>("payButton")->isVisible());
        ui_test::snapshot(window(), QStringLiteral("pix_page_qr"));
        QTest::mouseClick(child(page, "pixCopyButton"), Qt::LeftButton);
        // The copy button puts exactly the QR code's text on the clipboard.
        QCOMPARE(QApplication::clipboard()->text(), qr->text());

        // The first check receives "pending", which shows the wait message.
        QTest::mouseClick(child(page, "pixCheckButton"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(
            m_fx->lastMessage(),
            QStringLiteral("Pagamento ainda não identificado. Aguarde alguns segundos."), kHangMs);
        // Waits for the check button to be found again before the second click.
        QTRY_VERIFY_WITH_TIMEOUT(page->findChild<QPushButton*>("pixCheckButton"), kHangMs);
        // The second check receives "rejected".
        QTest::mouseClick(child(page, "pixCheckButton"), Qt::LeftButton);
        // A refused PIX reads in Portuguese, with how to make a new one.
        QTRY_COMPARE_WITH_TIMEOUT(
            m_fx->lastMessage(),
            QStringLiteral(
                "Pagamento recusado. Para receber, pressione \"Cancelar\" e gere um novo PIX."),
            kHangMs);
        // "Cancelar" looks once more before forgetting: the customer paid meanwhile.
        QTRY_VERIFY_WITH_TIMEOUT(page->findChild<QPushButton*>("pixCancelButton"), kHangMs);
        // Cancel checks the status again and receives "approved", so the task ends with an
        // approval even though the seller cancelled.
        QTest::mouseClick(child(page, "pixCancelButton"), Qt::LeftButton);
        const std::optional<ProviderApproval> approval = awaitTask(std::move(task));
        QVERIFY(approval);
        QCOMPARE(approval->paymentId, QStringLiteral("555"));
        // A single PIX was created over the whole flow.
        QCOMPARE(provider.count("POST", "/mp/v1/payments"), 1);
    }

    // The page left with a PIX whose status never came back: the customer
    // may have paid, so it answers "unconfirmed" for that PIX, neither an
    // approval nor nothing (which the finish would report as failed).
    void pixLeftUnreadIsUnconfirmed() {
        FakeBackend provider;
        AppConfig::setPaymentApiRoot(provider.baseUrl() + QStringLiteral("/mp"));
        AppConfig::setPaymentAccessToken(QStringLiteral("tok"));
        provider.on("POST", "/mp/v1/payments", FakeReply::json(201, payment("pending")));
        // Every status request has its connection closed, so no status is ever read.
        provider.on("GET", "/mp/v1/payments/555", FakeReply::closeConnection());
        auto task = MercadoPagoPaymentScreen::open(
            ProviderRequest{std::nullopt, "Venda #77", "77", Money::fromCents(2050), {}}, window());
        QTRY_VERIFY_WITH_TIMEOUT(window()->findChild<MercadoPagoPaymentScreen*>(), kHangMs);
        auto* page = window()->findChild<MercadoPagoPaymentScreen*>();
        QTest::mouseClick(shownButton(page, "payButton"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(page->findChild<QrCodeView*>("pixQrCode"), kHangMs);
        QTest::mouseClick(child(page, "pixCheckButton"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_fx->lastMessage(),
                                  QStringLiteral("Erro ao verificar status do pagamento"), kHangMs);
        // Leaving the page ends the task. It hands back the PIX's id with the unconfirmed status,
        // rather than nothing.
        m_fx->navigator()->pop();
        const std::optional<ProviderApproval> approval = awaitTask(std::move(task));
        QVERIFY(approval);
        QCOMPARE(approval->paymentId, QStringLiteral("555"));
        QCOMPARE(approval->status, QString::fromLatin1(ProviderApproval::kUnconfirmed));
        // Leaving did not create another PIX.
        QCOMPARE(provider.count("POST", "/mp/v1/payments"), 1);
    }

    // A reply without a QR code keeps "Gerar PIX": pressing it again makes a new PIX.
    void aReplyWithoutCodeKeepsThePayButton() {
        FakeBackend provider;
        AppConfig::setPaymentApiRoot(provider.baseUrl() + QStringLiteral("/mp"));
        AppConfig::setPaymentAccessToken(QStringLiteral("tok"));
        // The first create reply has no point_of_interaction and so no code; the second has one.
        provider.on("POST", "/mp/v1/payments",
                    QList<FakeReply>{FakeReply::json(201, jq("{'id':554,'status':'pending'}")),
                                     FakeReply::json(201, payment("pending"))});
        auto task = MercadoPagoPaymentScreen::open(
            ProviderRequest{std::nullopt, "Venda #77", "77", Money::fromCents(2050), {}}, window());
        QTRY_VERIFY_WITH_TIMEOUT(window()->findChild<MercadoPagoPaymentScreen*>(), kHangMs);
        auto* page = window()->findChild<MercadoPagoPaymentScreen*>();
        QTest::mouseClick(shownButton(page, "payButton"), Qt::LeftButton);
        // A reply without a code reports the error and shows no QR code.
        QTRY_COMPARE_WITH_TIMEOUT(m_fx->lastMessage(),
                                  QStringLiteral("Erro ao gerar QR Code do PIX"), kHangMs);
        // Waits for a visible pay button, since a page being rebuilt can still hold its hidden
        // predecessor.
        QTRY_VERIFY_WITH_TIMEOUT(shownButton(page, "payButton"), kHangMs);
        QCOMPARE(shownButton(page, "payButton")->text(), QStringLiteral("Gerar PIX"));
        QVERIFY(!page->findChild<QrCodeView*>("pixQrCode"));
        QTest::mouseClick(shownButton(page, "payButton"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(page->findChild<QrCodeView*>("pixQrCode"), kHangMs);
        // Pressing again sent a second create request, which produced the QR code.
        QCOMPARE(provider.count("POST", "/mp/v1/payments"), 2);
        m_fx->navigator()->pop();
        // The result is not checked; awaiting only lets the task finish before the fixture is
        // destroyed.
        awaitTask(std::move(task));
    }

    // By keyboard alone: the page opens on "Gerar PIX", Enter makes the PIX
    // and the focus moves on to "Verificar Pagamento".
    void pixPageByKeyboard() {
        FakeBackend provider;
        AppConfig::setPaymentApiRoot(provider.baseUrl() + QStringLiteral("/mp"));
        AppConfig::setPaymentAccessToken(QStringLiteral("tok"));
        provider.on("POST", "/mp/v1/payments", FakeReply::json(201, payment("pending")));
        // The only status reply is approved, so the first check ends the task.
        provider.on("GET", "/mp/v1/payments/555", FakeReply::json(200, payment("approved")));
        auto task = MercadoPagoPaymentScreen::open(
            ProviderRequest{std::nullopt, "Venda #77", "77", Money::fromCents(2050), {}}, window());
        QTRY_VERIFY_WITH_TIMEOUT(window()->findChild<MercadoPagoPaymentScreen*>(), kHangMs);
        auto* page = window()->findChild<MercadoPagoPaymentScreen*>();
        // When the page opens, the keyboard focus is on the pay button.
        QTRY_COMPARE(QApplication::focusWidget(), shownButton(page, "payButton"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(page->findChild<QrCodeView*>("pixQrCode"), kHangMs);
        // After the QR code appears, the focus moves to "Verificar Pagamento" without any click.
        QTRY_VERIFY(shownButton(page, "pixCheckButton"));
        QCOMPARE(QApplication::focusWidget(), shownButton(page, "pixCheckButton"));
        for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
            window()->resize(size);
            ui_test::snapshot(window(), QStringLiteral("pix_page_focus_%1").arg(size.width()));
        }
        // Return on the focused check button checks the status, and the approved reply completes
        // the task.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        const std::optional<ProviderApproval> approval = awaitTask(std::move(task));
        QVERIFY(approval);
        QCOMPARE(approval->paymentId, QStringLiteral("555"));
    }

    // Leaving the page with a PIX shown: it is checked once, and an approval is kept.
    void leavingThePageKeepsAnApproval_data() {
        // The third row is approved, but for 20.40 against a request of 20.50, so it must not
        // count as an approval.
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<bool>("approved");
        QTest::newRow("approved meanwhile") << QByteArray("approved") << true;
        QTest::newRow("still pending") << QByteArray("pending") << false;
        QTest::newRow("approved for another amount") << QByteArray("approved") << false;
    }
    void leavingThePageKeepsAnApproval() {
        QFETCH(QByteArray, status);
        QFETCH(bool, approved);
        // The row is told apart by its tag, because its status is the same as the first row's.
        const bool otherAmount = QString::fromLatin1(QTest::currentDataTag()).contains("another");
        FakeBackend provider;
        AppConfig::setPaymentApiRoot(provider.baseUrl() + QStringLiteral("/mp"));
        AppConfig::setPaymentAccessToken(QStringLiteral("tok"));
        provider.on("POST", "/mp/v1/payments", FakeReply::json(201, payment("pending")));
        // The reply amount is 20.4 only in the "another amount" row.
        provider.on("GET", "/mp/v1/payments/555",
                    FakeReply::json(200, payment(status, otherAmount ? "20.4" : "20.5")));
        // QString() here is a present but empty e-mail, unlike the std::nullopt of the other
        // tests.
        auto task = MercadoPagoPaymentScreen::open(
            ProviderRequest{QString(), "Venda #77", "77", Money::fromCents(2050), {}}, window());
        QTRY_VERIFY_WITH_TIMEOUT(window()->findChild<MercadoPagoPaymentScreen*>(), kHangMs);
        auto* page = window()->findChild<MercadoPagoPaymentScreen*>();
        QTest::mouseClick(child(page, "payButton"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(page->findChild<QrCodeView*>("pixQrCode"), kHangMs);
        // An empty e-mail goes as it is.
        QVERIFY(provider.last().body.contains(jq("'payer':{'email':''}")));
        // Leaving checks the status once. Only an approved reply for the requested amount yields
        // an approval.
        m_fx->navigator()->pop();
        const std::optional<ProviderApproval> approval = awaitTask(std::move(task));
        QCOMPARE(bool(approval), approved);
        // Exactly one status request was made on leaving.
        QCOMPARE(provider.count("GET", "/mp/v1/payments/555"), 1);
    }

    // A seller clicks method after method where they saw them: choosing one
    // (or pressing "Pagar com múltiplas formas") moves no card, the action
    // buttons stay inside the window, and at 1366x768 every card can be seen
    // once all are chosen.
    void methodsStayUnderThePointer_data() {
        // Three window sizes, including the smallest one, where the method area was narrowest.
        QTest::addColumn<QSize>("size");
        QTest::newRow("1366x768") << QSize(1366, 768);
        QTest::newRow("1920x1080") << QSize(1920, 1080);
        // The smallest window left the methods a 45 px strip.
        QTest::newRow("900x600") << QSize(900, 600);
    }
    // Records where each method card lies and clicks those spots through the window, so each click
    // lands on whatever is there now. It checks that no card moves and that Confirmar and Cancelar
    // stay inside the window. In split mode with all four methods chosen, every card must lie
    // inside the scroll area.
    void methodsStayUnderThePointer() {
        QFETCH(QSize, size);
        window()->resize(size);
        auto task = showPaymentMethodDialog(Money::fromCents(15000), window());
        auto* sheet = child<PaymentMethodDialog>(window(), "paymentMethodDialog");
        // Lets the sheet's layout settle before the starting positions are recorded.
        QApplication::processEvents();
        const QStringList methods{"Dinheiro", "Cartão", "PIX", "Mercado Pago"};
        // Each card's rectangle in window coordinates, in the order of methods.
        auto where = [&] {
            QList<QRect> rects;
            for (const QString& m : methods) {
                QWidget* card = child(sheet, QStringLiteral("paymentOption_") + key(m));
                rects.append(QRect(card->mapTo(window(), QPoint(0, 0)), card->size()));
            }
            return rects;
        };
        // Whether a method is chosen, read from its check widget's "checked" property.
        auto chosen = [&](const QString& m) {
            return child(sheet, QStringLiteral("paymentCheck_") + key(m))
                ->property("checked")
                .toBool();
        };
        const QList<QRect> start = where();
        ui_test::snapshot(window(), QStringLiteral("payment_sheet_start_%1").arg(size.width()));
        // The clicks go to the window at the spots where the cards were at first.
        const QList<QPair<QString, bool>> clicks{{"Dinheiro", true}, {"Cartão", true},
                                                 {"PIX", true},      {"Mercado Pago", true},
                                                 {"Cartão", false},  {"Dinheiro", false}};
        // Four clicks choose every method; the last two take the card and cash out again. If a
        // card had moved, the click would hit another widget and the chosen state would be wrong.
        for (const auto& [method, expected] : clicks) {
            const QPoint spot = start[methods.indexOf(method)].topLeft() + QPoint(12, 12);
            QTest::mouseClick(window()->windowHandle(), Qt::LeftButton, {}, spot);
            QApplication::processEvents();
            // QVERIFY2 names the method whose click went astray.
            QVERIFY2(chosen(method) == expected, qPrintable(method));
            QCOMPARE(where(), start);
            // Confirmar and Cancelar must lie wholly inside the window after every click.
            for (const char* name : {"paymentConfirmButton", "paymentCancelButton"}) {
                QWidget* button = child(sheet, QString::fromLatin1(name));
                QVERIFY(
                    QRect(QPoint(0, 0), window()->size())
                        .contains(QRect(button->mapTo(window(), QPoint(0, 0)), button->size())));
            }
        }
        // Back to one method, then none, then the split again by its button: still nothing moves.
        for (const QString m : {"PIX", "Mercado Pago"}) {
            // PIX and the provider were still chosen: the first click leaves one method, the
            // second leaves none.
            QTest::mouseClick(window()->windowHandle(), Qt::LeftButton, {},
                              start[methods.indexOf(m)].topLeft() + QPoint(12, 12));
            QApplication::processEvents();
            QCOMPARE(where(), start);
        }
        // With no method chosen, the multiple button is offered again.
        QVERIFY(child(sheet, "paymentMultipleButton")->isVisible());
        QTest::mouseClick(child(sheet, "paymentMultipleButton"), Qt::LeftButton);
        QCOMPARE(where(), start);
        // All four methods chosen in split mode.
        for (const QString& m : methods) choose(sheet, m);
        ui_test::snapshot(window(), QStringLiteral("payment_sheet_all_%1").arg(size.width()));
        {
            // Every card must lie inside the scroll area's rectangle, so none is cut off.
            auto* scroll = child(sheet, "paymentScroll");
            const QRect view(scroll->mapTo(window(), QPoint(0, 0)), scroll->size());
            for (const QRect& card : where()) QVERIFY(view.contains(card));
        }
        // The sheet is closed without confirming, so its task ends with nothing.
        QTest::mouseClick(child(sheet, "paymentCloseButton"), Qt::LeftButton);
        QVERIFY(!awaitTask(std::move(task)));
    }

    // By keyboard alone: the sheet opens on its first method, Tab moves to
    // the next, Space chooses, Enter confirms and Escape leaves.
    void sheetByKeyboard() {
        // The sheet is opened for 42.50 and driven by key presses only.
        auto task = showPaymentMethodDialog(Money::fromCents(4250), window());
        auto* sheet = child<PaymentMethodDialog>(window(), "paymentMethodDialog");
        // The focus starts on the first method card.
        QTRY_COMPARE(QApplication::focusWidget(), child(sheet, "paymentOption_Dinheiro"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), child(sheet, "paymentOption_Cartao"));
        // Space toggles the focused card, just as a click would.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QVERIFY(child(sheet, "paymentCheck_Cartao")->property("checked").toBool());
        // Return confirms. A card payment needs no cash dialog, so the task becomes ready.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(task.isReady(), kHangMs);
        const std::optional<PaymentChoice> result = awaitTask(std::move(task));
        QVERIFY(result);
        QCOMPARE(result->payments.size(), 1);
        // The result holds one payment, for the card.
        QCOMPARE(payment_method::label(result->payments.first().method), QStringLiteral("Cartão"));

        // A second sheet; Escape goes to whatever holds the focus, and the task ends empty.
        auto left = showPaymentMethodDialog(Money::fromCents(4250), window());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(left.isReady(), kHangMs);
        QVERIFY(!awaitTask(std::move(left)));
    }

    // The quick distributions stand on one row beside their label when there
    // is room, and wrap whole onto further rows when there is not.
    void quickChipsWrapWhole() {
        // 8750 cents is R$ 87.50, split here between cash and PIX.
        window()->resize(1366, 768);
        auto task = showPaymentMethodDialog(Money::fromCents(8750), window());
        auto* sheet = child<PaymentMethodDialog>(window(), "paymentMethodDialog");
        choose(sheet, "Dinheiro");
        choose(sheet, "PIX");
        QWidget* row = child(sheet, "paymentQuickRow");
        QVERIFY(row->isVisible());
        // The three quick distributions that appear once two methods are chosen.
        const QList<QPushButton*> chips{child<QPushButton>(row, "quickChip_equal"),
                                        child<QPushButton>(row, "quickChip_half_half"),
                                        child<QPushButton>(row, "quickChip_round_values")};
        for (QPushButton* chip : chips) {
            QVERIFY(chip->isVisible());
            // A shared vertical centre means one row. A width at least the size hint means no chip
            // is squeezed.
            QCOMPARE(chip->geometry().center().y(), chips.first()->geometry().center().y());
            QVERIFY(chip->width() >= chip->sizeHint().width());
        }
        // Round values gives 40.00 to cash and 47.50 to PIX, which add up to 87.50.
        QTest::mouseClick(chips[2], Qt::LeftButton);
        QCOMPARE(fieldOf(sheet, "Dinheiro"), QStringLiteral("40.00"));
        QCOMPARE(fieldOf(sheet, "PIX"), QStringLiteral("47.50"));

        // Narrower than the label and three chips: more rows, every chip whole and apart.
        const int narrow = chips[0]->sizeHint().width() + chips[1]->sizeHint().width() + 20;
        // The row's height follows its width, so its layout can be asked how tall the row must be
        // when narrow.
        QVERIFY(row->hasHeightForWidth());
        const int tall = row->heightForWidth(narrow);
        QVERIFY(tall > row->height());
        // Resizing the row directly makes its layout place the chips within the narrow width.
        row->resize(narrow, tall);
        QSet<int> lines;
        for (int i = 0; i < chips.size(); ++i) {
            QVERIFY(chips[i]->width() >= chips[i]->sizeHint().width());
            QVERIFY(row->rect().contains(chips[i]->geometry()));
            for (int j = i + 1; j < chips.size(); ++j)
                QVERIFY(!chips[i]->geometry().intersects(chips[j]->geometry()));
            // Distinct top edges count the rows; two or more means the chips wrapped.
            lines.insert(chips[i]->geometry().top());
        }
        QVERIFY(lines.size() >= 2);
        // Closing the sheet ends the task with nothing.
        QTest::mouseClick(child(sheet, "paymentCloseButton"), Qt::LeftButton);
        QVERIFY(!awaitTask(std::move(task)));
    }

    // The answer "not paid yet" shows at the window's bottom edge; on every
    // window size, with the page scrolled just far enough to press the
    // button, it leaves the buttons in sight and clickable.
    void pendingMessageLeavesTheButtonsFree_data() {
        // Data tags such as "900x600" come from addRow.
        QTest::addColumn<QSize>("size");
        for (const QSize size :
             {QSize(900, 600), QSize(1280, 800), QSize(1366, 768), QSize(1920, 1080)})
            QTest::addRow("%dx%d", size.width(), size.height()) << size;
    }
    void pendingMessageLeavesTheButtonsFree() {
        QFETCH(QSize, size);
        FakeBackend provider;
        AppConfig::setPaymentApiRoot(provider.baseUrl() + QStringLiteral("/mp"));
        AppConfig::setPaymentAccessToken(QStringLiteral("tok"));
        provider.on("POST", "/mp/v1/payments", FakeReply::json(201, payment("pending")));
        // Every status request answers pending, so the check shows the wait message.
        provider.on("GET", "/mp/v1/payments/555", FakeReply::json(200, payment("pending")));
        window()->resize(size);
        auto task = MercadoPagoPaymentScreen::open(
            ProviderRequest{std::nullopt, "Venda #77", "77", Money::fromCents(2050), {}}, window());
        QTRY_VERIFY_WITH_TIMEOUT(window()->findChild<MercadoPagoPaymentScreen*>(), kHangMs);
        auto* page = window()->findChild<MercadoPagoPaymentScreen*>();
        QTest::mouseClick(shownButton(page, "payButton"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(shownButton(page, "pixCheckButton"), kHangMs);
        QApplication::processEvents();
        // The page's scroll area, which scrolls when the window is short.
        auto* scroll = page->findChild<QScrollArea*>();
        QScrollBar* bar = scroll->verticalScrollBar();
        // Whether the check button lies wholly inside the visible viewport.
        auto inSight = [&] {
            QWidget* b = shownButton(page, "pixCheckButton");
            const QRect r(b->mapTo(scroll->viewport(), QPoint(0, 0)), b->size());
            return scroll->viewport()->rect().contains(r);
        };
        // Sends one wheel notch down per pass (−120), up to 20 times, stopping as soon as the
        // button is in sight or the bar reaches its maximum.
        for (int i = 0; i < 20 && !inSight() && bar->value() < bar->maximum(); ++i) {
            const QPointF at(scroll->viewport()->rect().center());
            QWheelEvent wheel(at, scroll->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(scroll->viewport(), &wheel);
        }
        // The centre of a widget in window coordinates, where the clicks and hit tests below are
        // aimed.
        auto centre = [this](QWidget* w) { return w->mapTo(window(), w->rect().center()); };
        QPushButton* check = shownButton(page, "pixCheckButton");
        // Clicks the window at that point, so the press reaches only the widget actually there.
        QTest::mouseClick(window()->windowHandle(), Qt::LeftButton, {}, centre(check));
        QTRY_COMPARE_WITH_TIMEOUT(
            m_fx->lastMessage(),
            QStringLiteral("Pagamento ainda não identificado. Aguarde alguns segundos."), kHangMs);
        // Waits until the snack bar is shown, before the hit tests run.
        SnackBarMessenger* messenger = SnackBarMessenger::of(window());
        QTRY_VERIFY(messenger->currentSnackBar() && messenger->currentSnackBar()->isVisible());
        QApplication::processEvents();
        ui_test::snapshot(window(), QStringLiteral("pix_page_pending_%1").arg(size.width()));
        // childAt must return each button itself at its centre, so the snack bar covers none of
        // them.
        for (const char* name : {"pixCheckButton", "pixCopyButton", "pixCancelButton"}) {
            QPushButton* button = shownButton(page, name);
            QVERIFY2(button, name);
            QVERIFY2(window()->childAt(centre(button)) == button, name);
        }
        // Leaving the page lets the task finish before the fixture is torn down.
        m_fx->navigator()->pop();
        awaitTask(std::move(task));
    }

    // "Verificar Pagamento" is in sight at 1366x768 as soon as the QR code
    // shows; on a short window scrolled down to it, pressing it leaves the
    // page, the button and the focus where they were.
    void checkingKeepsThePageWhereItIs() {
        FakeBackend provider;
        AppConfig::setPaymentApiRoot(provider.baseUrl() + QStringLiteral("/mp"));
        AppConfig::setPaymentAccessToken(QStringLiteral("tok"));
        provider.on("POST", "/mp/v1/payments", FakeReply::json(201, payment("pending")));
        // Every status reply is pending, so checking never ends the task.
        provider.on("GET", "/mp/v1/payments/555", FakeReply::json(200, payment("pending")));
        window()->resize(1366, 768);
        auto task = MercadoPagoPaymentScreen::open(
            ProviderRequest{std::nullopt, "Venda #77", "77", Money::fromCents(2050), {}}, window());
        QTRY_VERIFY_WITH_TIMEOUT(window()->findChild<MercadoPagoPaymentScreen*>(), kHangMs);
        auto* page = window()->findChild<MercadoPagoPaymentScreen*>();
        QTest::mouseClick(shownButton(page, "payButton"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(shownButton(page, "pixCheckButton"), kHangMs);
        auto* scroll = page->findChild<QScrollArea*>();
        QVERIFY(scroll);
        auto inWindow = [this](QWidget* w) {
            return QRect(w->mapTo(window(), QPoint(0, 0)), w->size());
        };
        // At 1366x768, when the QR code shows, the page is unscrolled and both buttons lie inside
        // the viewport.
        QCOMPARE(scroll->verticalScrollBar()->value(), 0);
        QVERIFY(
            inWindow(scroll->viewport()).contains(inWindow(shownButton(page, "pixCheckButton"))));
        QVERIFY(
            inWindow(scroll->viewport()).contains(inWindow(shownButton(page, "pixCancelButton"))));

        // At 900x600 the page must scroll, so its scroll bar gets a non-zero maximum.
        window()->resize(900, 600);
        QApplication::processEvents();
        QScrollBar* bar = scroll->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        // One wheel notch down per pass, up to 20 times, stopping at the bottom.
        for (int i = 0; i < 20 && bar->value() < bar->maximum(); ++i) {
            const QPointF at(scroll->viewport()->rect().center());
            QWheelEvent wheel(at, scroll->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(scroll->viewport(), &wheel);
        }
        QCOMPARE(bar->value(), bar->maximum());
        QPushButton* check = shownButton(page, "pixCheckButton");
        // The button's place in the window before the click, compared again after the reply.
        const QRect spot = inWindow(check);
        QVERIFY(inWindow(scroll->viewport()).contains(spot));
        // Clicks the window at the button's centre, after checking that the spot is inside the
        // viewport.
        QTest::mouseClick(window()->windowHandle(), Qt::LeftButton, {}, spot.center());
        QTRY_COMPARE_WITH_TIMEOUT(
            m_fx->lastMessage(),
            QStringLiteral("Pagamento ainda não identificado. Aguarde alguns segundos."), kHangMs);
        QApplication::processEvents();
        // The pending reply leaves the scroll position, the button's place and the focus all
        // unchanged.
        QCOMPARE(bar->value(), bar->maximum());
        QVERIFY(shownButton(page, "pixCheckButton"));
        QCOMPARE(inWindow(shownButton(page, "pixCheckButton")), spot);
        QCOMPARE(QApplication::focusWidget(), shownButton(page, "pixCheckButton"));
        // Snapshots of the checked page at three window sizes.
        for (const QSize size : {QSize(1366, 768), QSize(1920, 1080), QSize(900, 600)}) {
            window()->resize(size);
            ui_test::snapshot(window(), QStringLiteral("pix_page_checked_%1").arg(size.width()));
        }
        m_fx->navigator()->pop();
        awaitTask(std::move(task));
    }

    void checkoutLink() {
        FakeBackend provider;
        AppConfig::setPaymentApiRoot(provider.baseUrl() + QStringLiteral("/mp"));
        AppConfig::setPaymentAccessToken(QStringLiteral("tok"));
        // The preference endpoint replies with only a checkout link.
        provider.on("POST", "/mp/checkout/preferences",
                    FakeReply::json(201, jq("{'init_point':'https://mp.example/c/1'}")));
        auto task = MercadoPagoPaymentScreen::open(
            ProviderRequest{std::nullopt, "Venda #77", "77", Money::fromCents(2050), {}}, window());
        QTRY_VERIFY_WITH_TIMEOUT(window()->findChild<MercadoPagoPaymentScreen*>(), kHangMs);
        auto* page = window()->findChild<MercadoPagoPaymentScreen*>();
        // Chooses the checkout method, clicked 20 px inside its card; the pay button's text then
        // changes.
        QTest::mouseClick(child(page, "methodCheckout"), Qt::LeftButton, {}, QPoint(20, 20));
        QTRY_COMPARE_WITH_TIMEOUT(child<QPushButton>(page, "payButton")->text(),
                                  QStringLiteral("Ir para Pagamento"), kHangMs);
        QTest::mouseClick(child(page, "payButton"), Qt::LeftButton);
        // Pressing the pay button now shows a link dialog instead of a QR code.
        QTRY_VERIFY_WITH_TIMEOUT(window()->findChild<QWidget*>("paymentLinkDialog"), kHangMs);
        // No e-mail: the preference carries no payer.
        QVERIFY(!provider.last().body.contains("payer"));
        m_fx->navigator()->pop();
        // Leaving after the link dialog ends the task without an approval.
        QVERIFY(!awaitTask(std::move(task)));
    }
};

// QTEST_MAIN creates the QApplication and runs every private slot. The class is declared in this
// .cpp with Q_OBJECT, so the file's own moc output must be included.
QTEST_MAIN(TestPaymentDialogs)
#include "tst_payment_dialogs.moc"
