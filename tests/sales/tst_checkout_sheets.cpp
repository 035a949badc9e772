// The point of sale's finishing sheets as the seller meets them: the CPF and
// e-mail sheet with its checks, the completed sheet and the completed dialog
// of a credit sale; and what the till journal has to tell before a sale.
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QWindow>

#include "await_task.h"
#include "hang_wait.h"
#include "models/sale_item.h"
#include "models/user.h"
#include "program_look.h"
#include "providers/auth_provider.h"
#include "providers/products_provider.h"
#include "providers/provider_registry.h"
#include "providers/sales_provider.h"
#include "screens/payments/payment_method_dialog.h"
#include "screens/sales/sale_checkout_sheets.h"
#include "screens/sales/sales_screen.h"
#include "screens/sales/till_journal_notices.h"
#include "services/preference_store.h"
#include "services/till_journal.h"
#include "utils/money.h"
#include "utils/ordered_json.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/app_window.h"
#include "widgets/common/desktop_manners.h"
#include "widgets/common/motion.h"
#include "widgets/common/navigator.h"
#include "widgets/common/snack_bar.h"
#include "window_fixture.h"

using ui_test::child;

namespace {

// Test bodies are written with single quotes so they need no escaping inside C++ literals. Every
// apostrophe in the copy is turned into a double quote before parsing, so "{'sale':{'id':12}}"
// parses as {"sale":{"id":12}}. A body can therefore hold no literal apostrophe in its values.
OrderedJson json(QByteArray text) {
    return OrderedJson::parse(text.replace('\'', '"'));
}

// Returns the first visible push button under root whose text matches exactly, in findChildren
// order, or nullptr when there is none. Hidden buttons are skipped, so a page or dialog that is
// not on screen cannot answer for one that is. Callers that wrap it in QTRY_VERIFY poll until the
// button has appeared.
QPushButton* buttonWithText(QWidget* root, const char* text) {
    for (QPushButton* b : root->findChildren<QPushButton*>())
        if (b->isVisible() && b->text() == QString::fromUtf8(text)) return b;
    return nullptr;
}

// A key as the window system delivers it: to whatever holds the focus.
void pressKey(Qt::Key key) {
    // The key goes to the focus widget rather than to a chosen target, so each use also checks
    // where the focus really is. If nothing has the focus, QVERIFY2 fails the test and returns
    // from this helper only.
    QWidget* focused = QApplication::focusWidget();
    QVERIFY2(focused, "nothing has the focus");
    QTest::keyClick(focused, key);
}

// A question answered by "Enter", "Escape" or a click on the button with
// that text.
void answer(QWidget* root, const QString& press) {
    // "Enter" and "Escape" go through pressKey, so they test what the focused widget does by
    // default. Any other text is taken as a button label and clicked, and that button must be
    // visible at that moment.
    if (press == QLatin1String("Enter"))
        pressKey(Qt::Key_Return);
    else if (press == QLatin1String("Escape"))
        pressKey(Qt::Key_Escape);
    else
        QTest::mouseClick(buttonWithText(root, press.toUtf8().constData()), Qt::LeftButton);
}

// Collects the text of each visible label with non-empty text. Callers either look for a whole
// label in the list or join it with newlines to search for a fragment.
QStringList visibleTexts(QWidget* root) {
    QStringList texts;
    for (QLabel* label : root->findChildren<QLabel*>())
        if (label->isVisible() && !label->text().isEmpty()) texts << label->text();
    return texts;
}

}  // namespace

// Every test function and data row gets a fresh window fixture whose root page is an empty widget.
// A ScreenCheckoutUi built on that root opens its sheets and dialogs over the fixture's window,
// which is why lookups go through window() and not through m_root.
class TestCheckoutSheets : public QObject {
    Q_OBJECT

    std::unique_ptr<ui_test::WindowFixture> m_fx;
    // The empty page set as the navigator's root in init, and the parent given to each
    // ScreenCheckoutUi.
    QWidget* m_root = nullptr;
    // Only valid between init and cleanup, while the fixture exists.
    QWidget* window() const { return m_fx->window.get(); }

private slots:
    // Runs once for the whole run. The look and the desktop key manners are installed on qApp so
    // that Enter, Tab and scanner input behave as they do in the program.
    void initTestCase() {
        setUpLook();
        desktop_manners::install(qApp);  // as the program runs: Enter, focus, a reader's keys
    }
    // A new fixture per test keeps dialogs, queued messages and focus from one row out of the
    // next. The window is shown because the isVisible and focus checks only hold for a shown
    // window.
    void init() {
        m_fx = std::make_unique<ui_test::WindowFixture>();
        m_root = new QWidget;
        m_fx->navigator()->setRoot(m_root);
        m_fx->window->show();
    }
    // Dropping the fixture tears down the window and whatever was opened over it. The tests that
    // put a SalesScreen in place swap in a plain root first.
    void cleanup() { m_fx.reset(); }

    // What "Continuar" does with the ticks and the typed texts: the first
    // failing check's red message (the sheet stays), or the sheet's result.
    void cpfAndEmail_data() {
        // "" and "-" mean different things in the sent columns: "" is an empty string that was
        // sent, "-" is no value at all (std::nullopt).
        QTest::addColumn<bool>("cpfTicked");
        QTest::addColumn<QString>("cpf");
        QTest::addColumn<bool>("emailTicked");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("message");    // empty: the sheet closes
        QTest::addColumn<QString>("sentCpf");    // "-": none
        QTest::addColumn<QString>("sentEmail");  // "-": none
        // With neither tick on, Continuar closes the sheet and sends neither value.
        QTest::newRow("nothing ticked") << false << "" << false << ""
                                        << ""
                                        << "-"
                                        << "-";
        // The dots and the dash are dropped, so the 14 typed characters are sent as 11 digits.
        QTest::newRow("dotted CPF sent as digits") << true << "123.456.789-09" << false << ""
                                                   << ""
                                                   << "12345678909"
                                                   << "-";
        // Once its punctuation is removed, this text holds 10 digits, so the digit-count message
        // appears and the sheet stays open.
        QTest::newRow("10 digits") << true << "123.456.789-0" << false << ""
                                   << "CPF deve ter 11 dígitos"
                                   << ""
                                   << "";
        // Twelve bare digits fail the same way, so the count has to be exactly 11 in both
        // directions.
        QTest::newRow("12 digits") << true << "123456789012" << false << ""
                                   << "CPF deve ter 11 dígitos"
                                   << ""
                                   << "";
        // A ticked but empty CPF is not an error: the sheet closes and sends an empty string
        // rather than no CPF.
        QTest::newRow("ticked CPF left empty") << true << "" << false << ""
                                               << ""
                                               << ""
                                               << "-";
        // A well-formed address is sent unchanged.
        QTest::newRow("e-mail trimmed") << false << "" << true << "ana@loja.com.br"
                                        << ""
                                        << "-"
                                        << "ana@loja.com.br";
        // As with the CPF, a ticked but empty e-mail passes and is sent as an empty string.
        QTest::newRow("ticked e-mail left empty") << false << "" << true << ""
                                                  << ""
                                                  << "-"
                                                  << "";
        // A trailing blank is refused, not trimmed away: the check runs on the text as typed.
        QTest::newRow("trailing blank") << false << "" << true << "ana@loja.com "
                                        << "Email inválido"
                                        << ""
                                        << "";
        // The test expects an ending of five letters after the last dot to be refused.
        QTest::newRow("five-letter ending") << false << "" << true << "ana@loja.comxx"
                                            << "Email inválido"
                                            << ""
                                            << "";
        // An address with no dot after the @ is refused.
        QTest::newRow("no dot after @") << false << "" << true << "ana@loja"
                                        << "Email inválido"
                                        << ""
                                        << "";
        // With both texts wrong, only the CPF message appears. The CPF is checked first, and only
        // the first failing check is reported.
        QTest::newRow("CPF is checked first") << true << "123" << true << "not-an-address"
                                              << "CPF deve ter 11 dígitos"
                                              << ""
                                              << "";
    }
    // Each row opens the sheet, sets the ticks and texts, presses Continuar, and then checks
    // either the red message with the sheet still open, or the result the sheet returned.
    void cpfAndEmail() {
        QFETCH(bool, cpfTicked);
        QFETCH(QString, cpf);
        QFETCH(bool, emailTicked);
        QFETCH(QString, email);
        QFETCH(QString, message);
        QFETCH(QString, sentCpf);
        QFETCH(QString, sentEmail);
        // showCpfEmailDialog returns a task that completes only when the sheet closes, so the test
        // drives the sheet while the task waits.
        ScreenCheckoutUi ui(m_root);
        auto task = ui.showCpfEmailDialog();
        QWidget* sheet = child(window(), QStringLiteral("cpfEmailSheet"));
        QVERIFY(visibleTexts(sheet).contains(QStringLiteral("Finalizar Venda")));
        QVERIFY(visibleTexts(sheet).contains(QStringLiteral("Configure os detalhes da venda")));
        // The ticks are set before the texts are typed, because unticking empties the field (see
        // untickingClearsTheField). In these rows ticks only ever go on, so no typed text is lost.
        if (cpfTicked) child<QCheckBox>(sheet, QStringLiteral("cpfTick"))->setChecked(true);
        if (emailTicked) child<QCheckBox>(sheet, QStringLiteral("emailTick"))->setChecked(true);
        child<QLineEdit>(sheet, QStringLiteral("cpfField"))->setText(cpf);
        child<QLineEdit>(sheet, QStringLiteral("emailField"))->setText(email);
        QTest::mouseClick(child(sheet, QStringLiteral("cpfEmailContinue")), Qt::LeftButton);
        // On the failure path the sheet has to stay open after the message. Cancel then closes it,
        // and the task yields std::nullopt.
        if (!message.isEmpty()) {
            QTRY_COMPARE(m_fx->lastMessage(), message);
            QVERIFY(window()->findChild<QWidget*>(QStringLiteral("cpfEmailSheet")));
            QTest::mouseClick(child(sheet, QStringLiteral("cpfEmailCancel")), Qt::LeftButton);
            QVERIFY(!awaitTask(std::move(task)));
            return;
        }
        // On success the sheet returns details with proceed set. Each optional value is compared
        // through "-", so an absent value is told apart from an empty one.
        const std::optional<CustomerDetails> details = awaitTask(std::move(task));
        QVERIFY(details);
        QVERIFY(details->proceed);
        QCOMPARE(details->cpf.value_or(QStringLiteral("-")), sentCpf);
        QCOMPARE(details->email.value_or(QStringLiteral("-")), sentEmail);
        // A successful Continuar leaves no message behind.
        QVERIFY(m_fx->messages.isEmpty());
    }

    // Unticking forgets what was typed: the sheet sends no CPF.
    void untickingClearsTheField() {
        // Checks that a CPF typed while ticked does not survive unticking.
        ScreenCheckoutUi ui(m_root);
        auto task = ui.showCpfEmailDialog();
        QWidget* sheet = child(window(), QStringLiteral("cpfEmailSheet"));
        auto* tick = child<QCheckBox>(sheet, QStringLiteral("cpfTick"));
        tick->setChecked(true);
        child<QLineEdit>(sheet, QStringLiteral("cpfField"))->setText(QStringLiteral("123"));
        // Unticking empties the field straight away, before Continuar is pressed.
        tick->setChecked(false);
        QCOMPARE(child<QLineEdit>(sheet, QStringLiteral("cpfField"))->text(), QString());
        QTest::mouseClick(child(sheet, QStringLiteral("cpfEmailContinue")), Qt::LeftButton);
        const std::optional<CustomerDetails> details = awaitTask(std::move(task));
        // The result carries no CPF at all, not the text that was cleared.
        QVERIFY(details && !details->cpf);
    }

    // By keyboard alone: the sheet opens on its first tick, Space ticks it,
    // Tab walks the form before ×, Enter goes on.
    void cpfAndEmailByKeyboard() {
        // The whole sheet is driven by keys sent to whatever holds the focus, with no clicks.
        ScreenCheckoutUi ui(m_root);
        auto task = ui.showCpfEmailDialog();
        QWidget* sheet = child(window(), QStringLiteral("cpfEmailSheet"));
        // The focus may land only after the opening events have run, so it is polled.
        QTRY_COMPARE(QApplication::focusWidget(), child(sheet, QStringLiteral("cpfTick")));
        // Snapshots at two common screen sizes record how the focused tick looks.
        for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
            window()->resize(size);
            ui_test::snapshot(window(), QStringLiteral("cpf_sheet_focus_%1").arg(size.width()));
        }
        // Space ticks the focused box, and the test expects the focus to move on into the CPF
        // field.
        pressKey(Qt::Key_Space);
        QVERIFY(child<QCheckBox>(sheet, QStringLiteral("cpfTick"))->isChecked());
        QCOMPARE(QApplication::focusWidget(), child(sheet, QStringLiteral("cpfField")));
        // Eleven digits typed as keys into the field that now has the focus.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("52998224725"));
        // Tab from the CPF field goes to the e-mail tick.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), child(sheet, QStringLiteral("emailTick")));
        // Enter on a checkbox continues the sheet, and the CPF arrives exactly as typed.
        pressKey(Qt::Key_Return);
        const std::optional<CustomerDetails> details = awaitTask(std::move(task));
        QVERIFY(details && details->proceed);
        QCOMPARE(details->cpf.value_or(QString()), QStringLiteral("52998224725"));
    }

    // The first Tab from the opened sheet lands on a tick, never on ×.
    void cpfSheetTabsThroughTheFormFirst() {
        // Five Tabs from the opening focus visit the e-mail tick, Cancel, Continuar and the close
        // button, then wrap round to the CPF tick. The CPF and e-mail fields are not among the
        // stops while their ticks are off.
        ScreenCheckoutUi ui(m_root);
        auto task = ui.showCpfEmailDialog();
        QTRY_VERIFY(QApplication::focusWidget());
        QStringList stops;
        for (int i = 0; i < 5; ++i) {
            pressKey(Qt::Key_Tab);
            stops << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(stops, (QStringList{"emailTick", "cpfEmailCancel", "cpfEmailContinue",
                                     "cpfEmailClose", "cpfTick"}));
        // Escape closes the sheet as a cancel, so the task yields std::nullopt.
        pressKey(Qt::Key_Escape);
        QVERIFY(!awaitTask(std::move(task)));
    }

    // The messages at the end of a sale open on their button; Enter and
    // Escape close them.
    void finishedSaleMessagesByKeyboard_data() {
        // Qt::Key is stored as an int so that it fits a plain data column.
        QTest::addColumn<bool>("credit");
        QTest::addColumn<int>("key");
        QTest::newRow("Venda Finalizada!, Enter") << false << int(Qt::Key_Return);
        QTest::newRow("Venda Finalizada!, Escape") << false << int(Qt::Key_Escape);
        QTest::newRow("Venda Fiada Salva, Enter") << true << int(Qt::Key_Return);
        QTest::newRow("Venda Fiada Salva, Escape") << true << int(Qt::Key_Escape);
    }
    // Opens either the plain completed sheet or the credit-sale dialog, then checks that its OK
    // button gets the focus and that the given key closes it.
    void finishedSaleMessagesByKeyboard() {
        QFETCH(bool, credit);
        QFETCH(int, key);
        ScreenCheckoutUi ui(m_root);
        // The sale sheet needs a receipt delivery object even though no receipt card appears here,
        // because no e-mail is given.
        ReceiptDelivery delivery;
        // The plain sale gets id 12, a total of 4550 cents, no e-mail and no change.
        if (credit)
            ui.showFiadoSaleCompletedDialog(json("{}"));
        else
            ui.showSaleCompletedDialog(json("{'sale':{'id':12}}"), std::nullopt,
                                       Money::fromCents(4550), &delivery, std::nullopt);
        const QString name =
            credit ? QStringLiteral("fiadoCompletedDialog") : QStringLiteral("saleCompletedSheet");
        QWidget* message = child(window(), name);
        // OK has to hold the focus, so Enter and Escape reach the message itself.
        QTRY_COMPARE(QApplication::focusWidget(),
                     child(message, credit ? QStringLiteral("fiadoCompletedOk")
                                           : QStringLiteral("saleCompletedOk")));
        // The int from the data column is cast back to Qt::Key.
        pressKey(Qt::Key(key));
        // The sheet counts as closed once no child with its name is left in the window.
        QTRY_VERIFY(!window()->findChild<QWidget*>(name));
    }

    void earlierFinishedSaleQuestion_data() {
        QTest::addColumn<QString>("press");  // a key name, or the button's text
        QTest::addColumn<bool>("same");
        QTest::newRow("the same purchase") << "Sim, é a mesma compra" << true;
        QTest::newRow("another purchase") << "Não, é outra compra" << false;
    }
    // An earlier sale turned out finished: the question shows it (number,
    // amount, lines) beside the cart; only a button pressed on purpose
    // answers it (moneyQuestionsHaveNoDefault).
    void earlierFinishedSaleQuestion() {
        // confirmSamePurchase returns a bool task: true for "the same purchase", false for another
        // one.
        QFETCH(QString, press);
        QFETCH(bool, same);
        ScreenCheckoutUi ui(m_root);
        // The summary holds the sale number, its amount (2815 cents, shown as R$ 28,15), the
        // sale's lines and then the cart's lines. That is why both "2 ×" and "3 ×" Arroz lines are
        // expected as bullets.
        FinishedSaleSummary sale{137,
                                 Money::fromCents(2815),
                                 {"2 × Arroz 5 kg", "1 × Feijão"},
                                 {"3 × Arroz 5 kg", "1 × Feijão"}};
        // The question is asked while the test waits on its task.
        QCoro::Task<bool> asked = ui.confirmSamePurchase(sale);
        QTRY_VERIFY(buttonWithText(window(), "Sim, é a mesma compra"));
        const QString text = visibleTexts(window()).join('\n');
        // Each fragment is searched for in all the visible label texts joined together. On failure
        // the full text is printed.
        for (const char* part : {"A venda #137 (R$ 28,15) já foi finalizada", "• 2 × Arroz 5 kg",
                                 "• 3 × Arroz 5 kg", "nada será cobrado de novo"})
            QVERIFY2(text.contains(QString::fromUtf8(part)), qPrintable(text));
        // Both rows answer by clicking a labelled button. No key is used here.
        answer(window(), press);
        QCOMPARE(awaitTask(std::move(asked)), same);
    }

    void changedCartQuestion_data() {
        QTest::addColumn<int>("fit");
        QTest::addColumn<QString>("press");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QStringList>("shown");
        // The Fit values are stored as ints so the enum fits a data column.
        const int more = int(FinishedSaleSummary::Fit::More);
        const int less = int(FinishedSaleSummary::Fit::Less);
        // With More, the extra lines and their amount are named in the text: 790 cents is shown as
        // R$ 7,90.
        QTest::newRow("more: charge the difference")
            << more << "Cobrar a diferença" << int(SamePurchase::ChargeDifference)
            << QStringList{"tudo o que já foi pago e mais: 1 × Arroz 5 kg (R$ 7,90)"};
        // The charge button is offered, but pressing "Sim, é a mesma compra" still returns Same.
        // The shown list checks that the offer is also written out in a label.
        QTest::newRow("more: the same purchase")
            << more << "Sim, é a mesma compra" << int(SamePurchase::Same)
            << QStringList{"Cobrar a diferença"};
        // With Less, there is no charge button. The text names the missing line and points to
        // cancelling the sale in the sales history.
        QTest::newRow("less: points to cancelling")
            << less << "Sim, é a mesma compra" << int(SamePurchase::Same)
            << QStringList{"O carrinho tem menos do que a venda #137 (falta: 1 × Feijão)",
                           "cancele a venda #137 no histórico de vendas"};
    }
    // A cart changed after a finished sale: both carts are shown; a cart
    // holding the sale plus more is offered "Cobrar a diferença", one holding
    // less is pointed to cancelling that sale.
    void changedCartQuestion() {
        QFETCH(int, fit);
        QFETCH(QString, press);
        QFETCH(int, expected);
        QFETCH(QStringList, shown);
        ScreenCheckoutUi ui(m_root);
        FinishedSaleSummary sale{137,
                                 Money::fromCents(2815),
                                 {"2 × Arroz 5 kg", "1 × Feijão"},
                                 {"3 × Arroz 5 kg", "1 × Feijão"}};
        // The int from the data column is cast back to the enum.
        sale.fit = FinishedSaleSummary::Fit(fit);
        // More adds one extra line worth 790 cents. Less replaces the cart with one that lacks the
        // Feijão line.
        if (sale.fit == FinishedSaleSummary::Fit::More) {
            sale.addedLines = {QStringLiteral("1 × Arroz 5 kg")};
            sale.addedAmount = Money::fromCents(790);
        } else {
            sale.cartLines = {QStringLiteral("2 × Arroz 5 kg")};
            sale.missingLines = {QStringLiteral("1 × Feijão")};
        }
        // askSamePurchase answers with a SamePurchase value instead of a bool, because of the
        // third choice.
        QCoro::Task<SamePurchase> asked = ui.askSamePurchase(sale);
        QTRY_VERIFY(buttonWithText(window(), "Sim, é a mesma compra"));
        // The charge button exists exactly when the cart holds more than the sale.
        QCOMPARE(buttonWithText(window(), "Cobrar a diferença") != nullptr,
                 sale.fit == FinishedSaleSummary::Fit::More);
        const QString text = visibleTexts(window()).join('\n');
        for (const QString& part : shown) QVERIFY2(text.contains(part), qPrintable(text));
        // Screenshots are saved only when a particular environment variable is set, so plain runs
        // write no files.
        if (qEnvironmentVariableIsSet("QUORVEL_SHOTS"))
            for (const QSize size : {QSize(1366, 768), QSize(1920, 1080), QSize(900, 600)}) {
                window()->resize(size);
                QCoreApplication::processEvents();
                window()->grab().save(
                    QStringLiteral("/tmp/same-%1-%2.png").arg(fit).arg(size.width()));
            }
        answer(window(), press);
        QCOMPARE(int(awaitTask(std::move(asked))), expected);
    }

    // The question key picks which of four calls builds the dialog. escapeAnswers tells whether
    // Escape is allowed to close it.
    void moneyQuestionsHaveNoDefault_data() {
        QTest::addColumn<QString>("question");
        QTest::addColumn<bool>("escapeAnswers");   // Escape is the question's safe "later"
        QTest::addColumn<QString>("firstButton");  // where Tab lands first
        // The three same-purchase forms (same cart, a cart with more, a credit sale) never take
        // Escape as an answer, and their first Tab stop is "Não, é outra compra".
        QTest::newRow("Esta compra já foi paga?")
            << "same purchase" << false << "Não, é outra compra";
        QTest::newRow("Esta compra já foi paga?, with a difference to charge")
            << "more" << false << "Não, é outra compra";
        QTest::newRow("Esta venda fiada já foi salva?")
            << "credit" << false << "Não, é outra compra";
        // For the approved PIX, the choice of sale and the customer account, Escape is the
        // harmless "later", and the first Tab lands on the first button named here.
        QTest::newRow("PIX já pago") << "pix" << true << "Não usar";
        QTest::newRow("Qual destas vendas é deste caixa?") << "which sale" << true << "É a #81";
        QTest::newRow("Conta do cliente conferida?") << "account" << true << "Já conferi";
    }
    // "Sim, é a mesma compra" was the default: a stray Enter cleared a new
    // customer's cart with nothing charged. A question about money opens on
    // none of its buttons: Enter, a space, a reader's code and Enter answer
    // nothing, and Escape only where it means "not now". The seller Tabs to
    // an answer and presses it on purpose.
    void moneyQuestionsHaveNoDefault() {
        // Every row checks that no stray input answers the question, then answers it either by
        // Escape or on purpose by Tab and Space.
        QFETCH(QString, question);
        QFETCH(bool, escapeAnswers);
        QFETCH(QString, firstButton);
        ScreenCheckoutUi ui(m_root);
        // The cart lines equal the sale lines, which makes this the plain "same purchase" case
        // unless the row is "more".
        FinishedSaleSummary sale{137,
                                 Money::fromCents(2815),
                                 {"2 × Arroz 5 kg", "1 × Feijão"},
                                 {"2 × Arroz 5 kg", "1 × Feijão"}};
        sale.fit = FinishedSaleSummary::Fit::Same;
        // The "more" row adds one Arroz to the cart, worth 790 cents.
        if (question == u"more") {
            sale.fit = FinishedSaleSummary::Fit::More;
            sale.cartLines = {QStringLiteral("3 × Arroz 5 kg"), QStringLiteral("1 × Feijão")};
            sale.addedLines = {QStringLiteral("1 × Arroz 5 kg")};
            sale.addedAmount = Money::fromCents(790);
        }
        // Only the credit row asks about a credit sale already saved.
        sale.credit = question == u"credit";
        // The four calls return tasks of different types, so each has its own optional, and
        // exactly one is filled per row.
        std::optional<QCoro::Task<SamePurchase>> same;
        std::optional<QCoro::Task<std::optional<PaymentChoice>>> pix;
        std::optional<QCoro::Task<std::optional<qint64>>> which;
        std::optional<QCoro::Task<bool>> account;
        // The account and PIX questions come from their own calls. A single approved PIX of 4550
        // cents makes choosePayments ask first whether to use it. The candidate question lists
        // sales 81 and 82.
        if (question == u"account")
            account.emplace(ui.confirmAccountChecked(
                QStringLiteral("Vendas fiadas de referência 0a0b0c (Ana, R$ 19,24).")));
        else if (question == u"pix")
            pix.emplace(
                ui.choosePayments(Money::fromCents(4550),
                                  {ApprovedPix{QStringLiteral("555"), Money::fromCents(4550)}}));
        else if (question == u"which sale")
            which.emplace(ui.chooseReadBack(
                {AmbiguousReadBack::Kind::Draft,
                 {{81, Money::fromCents(4550), QStringLiteral("16/12/2026 05:58")},
                  {82, Money::fromCents(4550), QStringLiteral("16/12/2026 05:59")}}}));
        else
            same.emplace(ui.askSamePurchase(sale));
        // True as soon as any of the questions has produced an answer, which is what no stray key
        // may cause.
        auto answered = [&] {
            return (same && same->isReady()) || (pix && pix->isReady()) ||
                   (which && which->isReady()) || (account && account->isReady());
        };
        // The open question is looked up as the window's DialogRoute.
        auto dialog = [this] { return window()->findChild<DialogRoute*>(); };
        // Waits until the dialog is up and its first answer button is shown.
        QTRY_VERIFY(dialog() && buttonWithText(window(), firstButton.toUtf8().constData()));
        QTRY_VERIFY(QApplication::focusWidget());
        // The opening focus must not be on any button, checkboxes included. Otherwise Enter or
        // Space would press it. On failure the focused widget's name is printed.
        QVERIFY2(!qobject_cast<QAbstractButton*>(QApplication::focusWidget()),
                 qPrintable(QApplication::focusWidget()->objectName()));
        // Snapshots of the "more" form at three sizes, the smallest one first.
        if (question == u"more")
            for (const QSize size : {QSize(900, 600), QSize(1366, 768), QSize(1920, 1080)}) {
                m_fx->window->resize(size);
                QCoreApplication::processEvents();
                window()->grab().save(
                    QStringLiteral("/tmp/sales_money_question_%1.png").arg(size.width()));
            }

        // The reader types a code into the window the way a barcode scanner does.
        ui_test::Reader reader(window()->windowHandle());
        // Return, keypad Enter, Space, a scanned code, and finally Escape sent straight to the
        // focus widget.
        const QList<std::function<void()>> strays{
            [] { pressKey(Qt::Key_Return); },
            [] { pressKey(Qt::Key_Enter); },
            [] { pressKey(Qt::Key_Space); },
            [&reader] { reader.scan(QStringLiteral("7891000316003")); },
            [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); },
        };
        // After each stray input the events are run, and the question must still be open, not
        // closing, and unanswered. Escape, the last stray, is skipped where it is a real answer.
        for (int i = 0; i < strays.size(); ++i) {
            const bool escape = i == strays.size() - 1;
            if (escape && escapeAnswers) break;
            strays[i]();
            QCoreApplication::processEvents();
            QVERIFY2(!answered() && dialog() && !dialog()->isClosing(),
                     qPrintable(QStringLiteral("stray key %1 answered").arg(i)));
        }
        // Where Escape means "not now", it closes the question. The PIX offer yields no choice,
        // the account question yields false, and the sale choice yields no sale.
        if (escapeAnswers) {
            // "Not now": nothing is taken, nothing is charged.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            if (pix) {
                QVERIFY(!awaitTask(std::move(*pix)));
                return;
            }
            if (account) {
                QVERIFY(!awaitTask(std::move(*account)));
                return;
            }
            // Among the rows where Escape answers, only the sale choice is left by this point.
            QCOMPARE(awaitTask(std::move(*which)), std::optional<qint64>());
            return;
        }
        // On purpose: Tab to an answer, then press it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        auto* chosen = qobject_cast<QPushButton*>(QApplication::focusWidget());
        QVERIFY(chosen);
        QCOMPARE(chosen->text(), firstButton);
        // Space presses that button. The three rows that get here all start on "Não, é outra
        // compra", so the answer is Other.
        QTest::keyClick(chosen, Qt::Key_Space);
        QCOMPARE(int(awaitTask(std::move(*same))), int(SamePurchase::Other));
    }

    void readBackQuestion_data() {
        // Both the Escape row and the explicit "later" row choose no sale.
        QTest::addColumn<QString>("press");  // a key name, or the button's text
        QTest::addColumn<qint64>("chosen");  // 0: none
        QTest::newRow("Escape: the safe answer") << "Escape" << qint64(0);
        QTest::newRow("later, on purpose") << "Conferir depois" << qint64(0);
        QTest::newRow("the seller picks one") << "É a #82" << qint64(82);
    }
    // Several sales fit an entry without a reference: the question names
    // each (number, amount, time); no key alone takes or cancels any
    // (moneyQuestionsHaveNoDefault), and Escape leaves it for later.
    void readBackQuestion() {
        // Checks what the question names and what each way of answering returns.
        QFETCH(QString, press);
        QFETCH(qint64, chosen);
        ScreenCheckoutUi ui(m_root);
        // Two drafts of the same amount, 4550 cents, differing only in their number and time.
        const AmbiguousReadBack question{
            AmbiguousReadBack::Kind::Draft,
            {{81, Money::fromCents(4550), QStringLiteral("16/12/2026 05:58")},
             {82, Money::fromCents(4550), QStringLiteral("16/12/2026 05:59")}}};
        QCoro::Task<std::optional<qint64>> asked = ui.chooseReadBack(question);
        // Waits for the "later" button, then for some widget to take the focus.
        QTRY_VERIFY(buttonWithText(window(), "Conferir depois"));
        QTRY_VERIFY(QApplication::focusWidget());
        const QString text = visibleTexts(window()).join('\n');
        // Each candidate's line shows its number, its amount and its time, alongside the count and
        // the promise that nothing will be changed.
        for (const char* part :
             {"há 2 rascunhos de venda iguais", "• #81 — R$ 45,50 — 16/12/2026 05:58",
              "• #82 — R$ 45,50 — 16/12/2026 05:59", "nenhum será alterado"})
            QVERIFY2(text.contains(QString::fromUtf8(part)), qPrintable(text));
        // Escape, the "later" button, or the button for #82. The expected result maps chosen 0 to
        // no sale.
        answer(window(), press);
        QCOMPARE(awaitTask(std::move(asked)),
                 chosen ? std::optional<qint64>(chosen) : std::optional<qint64>());
    }

    // Day and month are padded to two digits, the year is written in full, and " às " comes before
    // a padded 24-hour time. The 23:59 case shows there is no 12-hour clock.
    void dateTimeOfTheCompletedSheet() {
        QCOMPARE(ScreenCheckoutUi::_formatDateTime(QDateTime(QDate(2025, 3, 5), QTime(9, 7))),
                 QStringLiteral("05/03/2025 às 09:07"));
        QCOMPARE(ScreenCheckoutUi::_formatDateTime(QDateTime(QDate(2025, 12, 31), QTime(23, 59))),
                 QStringLiteral("31/12/2025 às 23:59"));
    }

    // An empty data cell means there is no reply object at all. "{}" is a reply that lacks a sale.
    // The two give different sheets.
    void completedSheet_data() {
        QTest::addColumn<QByteArray>("data");  // empty: the finish reply had no "data"
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("saleId");  // empty: no card
        QTest::addColumn<bool>("receiptCard");
        QTest::addColumn<qint64>("change");  // cents of a cash payment's change; 0: none
        // With no reply there is no id card and a generic success line appears. The change card
        // still shows 250 cents, and the e-mail alone does not make a receipt card appear.
        QTest::newRow("no data") << QByteArray() << "ana@loja.com"
                                 << "" << false << qint64(250);
        // A reply with no sale, or a sale with no id, shows the id card with "#N/A".
        QTest::newRow("data without sale") << QByteArray("{}") << ""
                                           << "#N/A" << false << qint64(0);
        QTest::newRow("sale without id") << QByteArray("{'sale':{}}") << ""
                                         << "#N/A" << false << qint64(0);
        // A whole id with an e-mail shows "#12" and the receipt card, and a change of 4222 cents
        // is shown.
        QTest::newRow("whole id") << QByteArray("{'sale':{'id':12}}") << "ana@loja.com"
                                  << "#12" << true << qint64(4222);
        // An id sent as text is shown the same way as a numeric one.
        QTest::newRow("id as text") << QByteArray("{'sale':{'id':'12'}}") << ""
                                    << "#12" << false << qint64(0);
        // A fractional id is shown as written, not truncated.
        QTest::newRow("id as a real number") << QByteArray("{'sale':{'id':12.5}}") << ""
                                             << "#12.5" << false << qint64(0);
    }
    void completedSheet() {
        QFETCH(QByteArray, data);
        QFETCH(QString, email);
        QFETCH(QString, saleId);
        QFETCH(bool, receiptCard);
        QFETCH(qint64, change);
        ScreenCheckoutUi ui(m_root);
        // The reply is built only when the row has data, so the first row passes std::nullopt.
        std::optional<OrderedJson> reply;
        if (!data.isEmpty()) reply = json(data);
        ReceiptDelivery delivery;
        // The e-mail and the change are passed only when the row has them. The total is 4550 cents
        // in every row.
        ui.showSaleCompletedDialog(
            reply, email.isEmpty() ? std::nullopt : std::optional<QString>(email),
            Money::fromCents(4550), &delivery,
            change > 0 ? std::optional<Money>(Money::fromCents(change)) : std::nullopt);
        QWidget* sheet = child(window(), QStringLiteral("saleCompletedSheet"));
        QTRY_VERIFY(sheet->isVisible());
        // The change a cash sale owes is read on the sheet, whole at every size.
        QCOMPARE(bool(sheet->findChild<QWidget*>(QStringLiteral("saleChangeCard"))), change > 0);
        if (change > 0) {
            // The change label is "Troco: " followed by Money's own formatting, so the test
            // follows whatever format that gives.
            QCOMPARE(child<QLabel>(sheet, QStringLiteral("saleChangeCardValue"))->text(),
                     QStringLiteral("Troco: ") + Money::fromCents(change).format());
            // At each size the events are run before the snapshot, and the sheet is expected to
            // have no cut labels.
            for (const QSize size : {QSize(900, 600), QSize(1366, 768), QSize(1920, 1080)}) {
                window()->resize(size);
                QCoreApplication::processEvents();
                ui_test::snapshot(window(),
                                  QStringLiteral("sale_done_change_%1").arg(size.width()));
                QTRY_COMPARE(ui_test::cutLabels(sheet), QStringList());
            }
        }
        const QStringList texts = visibleTexts(sheet);
        QVERIFY(texts.contains(QStringLiteral("Venda Finalizada!")));
        QVERIFY(texts.contains(QStringLiteral("Transação concluída com sucesso")));
        // Without a sale id, only the generic line appears and no id card is built.
        if (saleId.isEmpty()) {
            QVERIFY(texts.contains(QStringLiteral("Venda processada com sucesso!")));
            QVERIFY(!sheet->findChild<QWidget*>(QStringLiteral("saleIdCard")));
        } else {
            // The id card shows the id from the reply. The total card formats 4550 cents as R$
            // 45,50.
            QCOMPARE(child<QLabel>(sheet, QStringLiteral("saleIdCardValue"))->text(), saleId);
            QCOMPARE(child<QLabel>(sheet, QStringLiteral("saleTotalCardValue"))->text(),
                     QStringLiteral("R$ 45,50"));
            QVERIFY(texts.contains(QStringLiteral("ID da Venda")));
            QVERIFY(texts.contains(QStringLiteral("Valor Total")));
            QVERIFY(texts.contains(QStringLiteral("Data e Hora")));
        }
        QCOMPARE(bool(sheet->findChild<QWidget*>(QStringLiteral("receiptCard"))), receiptCard);
        // Finishing the delivery as Sent changes the card's title, and the card shows the address
        // it went to.
        if (receiptCard) {
            delivery.finish(ReceiptDelivery::State::Sent);
            QCOMPARE(child<QLabel>(sheet, QStringLiteral("receiptTitle"))->text(),
                     QStringLiteral("Comprovante Enviado"));
            QCOMPARE(child<QLabel>(sheet, QStringLiteral("receiptCardValue"))->text(), email);
        }
        // Clicking OK closes the sheet and removes it from the window.
        QTest::mouseClick(child(sheet, QStringLiteral("saleCompletedOk")), Qt::LeftButton);
        QTRY_VERIFY(!window()->findChild<QWidget*>(QStringLiteral("saleCompletedSheet")));
    }

    // An approved PIX that no sale carries is offered before the payment
    // sheet; taken, it pays its share and the sheet asks only for the rest.
    void approvedPixIsOfferedFirst_data() {
        // The PIX amount is a double, turned into Money by Money::fromDouble.
        QTest::addColumn<double>("pix");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<double>("sheetTotal");  // 0: no payment sheet
        // Against a total of 4550 cents, a PIX of 45.5 covers everything. A PIX of 20 that is
        // taken leaves 25.5 for the sheet. When it is not taken, the sheet asks for the full 45.5.
        QTest::newRow("pays it all") << 45.5 << true << 0.0;
        QTest::newRow("pays part") << 20.0 << true << 25.5;
        QTest::newRow("not taken") << 20.0 << false << 45.5;
    }
    void approvedPixIsOfferedFirst() {
        QFETCH(double, pix);
        QFETCH(bool, taken);
        QFETCH(double, sheetTotal);
        // The offer comes before any payment sheet, with one approved PIX whose provider id is
        // "555".
        ScreenCheckoutUi ui(m_root);
        auto task = ui.choosePayments(Money::fromCents(4550),
                                      {ApprovedPix{QStringLiteral("555"), Money::fromDouble(pix)}});
        QPushButton* answer = nullptr;
        // The button is assigned inside QTRY_VERIFY so that the wait ends with the button found.
        QTRY_VERIFY((answer = buttonWithText(window(), taken ? "Usar nesta venda" : "Não usar")));
        QVERIFY(visibleTexts(window()).contains(QStringLiteral("PIX já pago")));
        QTest::mouseClick(answer, Qt::LeftButton);
        // When some amount is still due, the payment sheet shows that remainder as its total.
        // Escape on the sheet drops the whole choice, the PIX included.
        if (sheetTotal > 0) {
            PaymentMethodDialog* sheet = nullptr;
            QTRY_VERIFY((sheet = window()->findChild<PaymentMethodDialog*>()));
            QCOMPARE(sheet->totalAmount().toDouble(), sheetTotal);
            QTest::keyClick(sheet, Qt::Key_Escape);
            QVERIFY(!awaitTask(std::move(task)));
            return;
        }
        // A PIX that covers the total ends the choice with no sheet: a single payment of 4550
        // cents that carries the PIX's provider id and is not marked as multiple.
        const std::optional<PaymentChoice> choice = awaitTask(std::move(task));
        QVERIFY(choice);
        QCOMPARE(choice->payments.size(), 1);
        QCOMPARE(payment_method::label(choice->payments[0].method), QStringLiteral("Mercado Pago"));
        QCOMPARE(choice->payments[0].amount.cents(), qint64(4550));
        QCOMPARE(choice->payments[0].providerPaymentId,
                 std::optional<QString>(QStringLiteral("555")));
        QVERIFY(!choice->hasMultiple);
    }

    // A PIX taken for part of the sale is named where the rest is asked
    // for: on the payment sheet and on the cash dialog, never a bare
    // "Total da Venda R$ 8.99" that reads as the whole sale.
    void reusedPixIsNamedWithTheRestDue() {
        // Total 1149 cents, PIX 250 cents, leaving 899 cents, that is R$ 8,99, to be asked for.
        ScreenCheckoutUi ui(m_root);
        auto task = ui.choosePayments(Money::fromCents(1149),
                                      {ApprovedPix{QStringLiteral("555"), Money::fromCents(250)}});
        QPushButton* use = nullptr;
        QTRY_VERIFY((use = buttonWithText(window(), "Usar nesta venda")));
        QTest::mouseClick(use, Qt::LeftButton);
        PaymentMethodDialog* sheet = nullptr;
        QTRY_VERIFY((sheet = window()->findChild<PaymentMethodDialog*>()));
        QTRY_VERIFY(sheet->isVisible());
        const QString note = QStringLiteral("R$ 2,50 já pago por PIX; falta R$ 8,99");
        // The same note appears later on the cash dialog, where it is compared once more.
        QCOMPARE(child<QLabel>(sheet, "paymentAlreadyPaid")->text(), note);
        QVERIFY(child<QLabel>(sheet, "paymentAlreadyPaid")->isVisible());
        // The amount is labelled as what remains to pay, and the "sale total" label is hidden.
        QVERIFY(visibleTexts(sheet).contains(QStringLiteral("Restante a Pagar")));
        QVERIFY(!visibleTexts(sheet).contains(QStringLiteral("Total da Venda")));
        // Each snapshot waits for the window to actually reach its size.
        for (const QSize size : {QSize(1366, 768), QSize(1920, 1080), QSize(900, 600)}) {
            window()->resize(size);
            QTRY_COMPARE(window()->size(), size);
            QCoreApplication::processEvents();
            window()->grab().save(QStringLiteral("/tmp/reused_pix_sheet_%1.png").arg(size.width()));
        }
        // Cash for the rest: the dialog says the same.
        QTest::mouseClick(child(sheet, "paymentOption_Dinheiro"), Qt::LeftButton,
                          Qt::KeyboardModifiers(), QPoint(20, 20));
        auto* confirm = child<QPushButton>(sheet, "paymentConfirmButton");
        // Confirm becomes enabled once a method is selected.
        QTRY_VERIFY(confirm->isEnabled());
        QTest::mouseClick(confirm, Qt::LeftButton);
        QWidget* cash = nullptr;
        QTRY_VERIFY((cash = window()->findChild<QWidget*>("cashAmountDialog")));
        QTRY_VERIFY(cash->isVisible());
        QCOMPARE(child<QLabel>(cash, "cashAlreadyPaid")->text(), note);
        QCOMPARE(child<QLabel>(cash, "cashDueLabel")->text(), QStringLiteral("Restante a Pagar:"));
        window()->grab().save(QStringLiteral("/tmp/reused_pix_cash_%1.png").arg(window()->width()));
        // Ten is typed and Return is pressed. That covers the 8,99 due.
        QTest::keyClicks(child<QLineEdit>(cash, "cashAmountField"), QStringLiteral("10"));
        QTest::keyClick(child<QLineEdit>(cash, "cashAmountField"), Qt::Key_Return);
        const std::optional<PaymentChoice> choice = awaitTask(std::move(task));
        QVERIFY(choice);
        // The PIX stays first. The cash payment records the 899 cents due, not the 10 that was
        // handed over.
        QCOMPARE(choice->payments.size(), 2);
        QCOMPARE(choice->payments[0].providerPaymentId,
                 std::optional<QString>(QStringLiteral("555")));
        QCOMPARE(choice->payments[1].amount.cents(), qint64(899));
    }

    // A failure after the customer paid by PIX stays on screen until the
    // seller closes it: a click beside it does not, "OK" does.
    void lastingMessageStaysUntilOk() {
        // The lasting form is a dialog, not a message that times out.
        ScreenCheckoutUi ui(m_root);
        ui.showLastingMessage(QStringLiteral("Erro ao finalizar venda: Estoque insuficiente"),
                              Tone::Danger);
        QWidget* dialog = nullptr;
        QTRY_VERIFY((dialog = window()->findChild<QWidget*>("checkoutFailureDialog")));
        QTRY_VERIFY(dialog->isVisible());
        QVERIFY(visibleTexts(window()).contains(QStringLiteral("Venda não finalizada")));
        // A click beside it leaves it.
        QTest::mouseClick(window(), Qt::LeftButton, {}, QPoint(5, window()->height() - 5));
        QCoreApplication::processEvents();
        QVERIFY(window()->findChild<QWidget*>("checkoutFailureDialog"));
        QPushButton* ok = buttonWithText(window(), "OK");
        QVERIFY(ok);
        // OK holds the focus, so Enter also closes the dialog.
        QCOMPARE(QApplication::focusWidget(), ok);  // its only way out has the focus
        QTest::mouseClick(ok, Qt::LeftButton);
        QTRY_VERIFY(!window()->findChild<QWidget*>("checkoutFailureDialog"));
    }

    // One message at a time: what was under way ("Confirmando com o
    // servidor...") goes the moment its answer is shown, a dialog or a
    // message, instead of standing beside it or holding it back.
    void anAnswerReplacesTheCheckUnderWay_data() {
        QTest::addColumn<bool>("lasting");
        QTest::newRow("Venda não finalizada") << true;
        QTest::newRow("a warning message") << false;
    }
    void anAnswerReplacesTheCheckUnderWay() {
        QFETCH(bool, lasting);
        ScreenCheckoutUi ui(m_root);
        // The messenger for the root page, which owns the snack bar that showMessage uses.
        SnackBarMessenger* messenger = SnackBarMessenger::of(m_root);
        const QString checking =
            QStringLiteral("Confirmando com o servidor se a venda #1137 foi finalizada...");
        // A neutral message that would stay for 4000 ms if nothing replaced it.
        ui.showMessage(checking, Tone::Neutral, 4000);
        QTRY_COMPARE(messenger->currentText(), checking);
        const QString answer = QStringLiteral(
            "Erro ao finalizar venda: a venda #1137 continua em aberto no servidor.");
        // The failure dialog has to clear the snack bar and leave nothing queued behind it, within
        // the hang timeout.
        if (lasting) {
            ui.showLastingMessage(answer, Tone::Danger);
            QTRY_VERIFY(window()->findChild<QWidget*>("checkoutFailureDialog"));
            QTRY_VERIFY_WITH_TIMEOUT(!messenger->isShowing(), kHangMs);
            QCOMPARE(messenger->queuedCount(), 0);
            QTest::mouseClick(buttonWithText(window(), "OK"), Qt::LeftButton);
            QTRY_VERIFY(!window()->findChild<QWidget*>("checkoutFailureDialog"));
        } else {
            // A warning message takes the place of the current one instead of waiting its turn.
            ui.showMessage(answer, Tone::Warning, 6000);
            QTRY_COMPARE_WITH_TIMEOUT(messenger->currentText(), answer, kHangMs);
        }
    }

    // "Verificar Fiado" (a credit sale whose outcome is unknown) promises no
    // success before the answer: a neutral look. A check the backend refuses
    // shows its outcome, and the focus goes back where a scan lands.
    void creditCheckIsNeutralAndAnswers() {
        // The sales screen looks up these providers through the registry, so they are registered
        // before it is built.
        ProviderRegistry::instance().registerProvider<ProductsProvider>();
        ProviderRegistry::instance().registerProvider<SalesProvider>();
        // Clears the shared journal state left by earlier tests.
        TillJournal::resetShared();
        // The journal is kept per company, so the seller's company 3 picks the journal that
        // forCompany(3) fills in.
        User seller;
        seller.id = 7;
        seller.companyId = 3;
        m_fx->auth()->setCurrentUser(seller);
        // A credit sale of 2000 cents for customer 4, created ten minutes ago and not yet
        // confirmed.
        TillJournal::forCompany(3).setUnconfirmedCredit(
            {4, Money::fromCents(2000), QStringLiteral("Venda fiada criada via app - Cliente: Ana"),
             QDateTime::currentDateTimeUtc().addSecs(-600)});
        // The credit check is refused with 403, so its outcome stays unknown.
        m_fx->session.backend.on(
            "GET", QStringLiteral("customer_credit"),
            FakeReply::json(403, R"({"success":false,"message":"Sem acesso"})"));
        // A cancel from the sales history done before the program closed:
        // its notice is the longest a start tells.
        {
            // A second journal on the same file records a cancel, the way an earlier run would
            // have. It goes out of scope before the screen opens.
            TillJournal earlierRun(TillJournal::forCompany(3).filePath());
            // A cancel of sale 140 for 2597 cents. The notice later states both figures.
            earlierRun.cancelSending({140, Money::fromCents(2597), true, true});
        }
        // Asked about sale 140, the backend says it is cancelled.
        m_fx->session.backend.on(
            "GET", QStringLiteral("get_sale.php/140"),
            FakeReply::json(200, R"({"success":true,"data":{"id":140,"status":"cancelled"}})"));
        SalesProvider* cart = provider<SalesProvider>();
        // Two rice at 10 each go into the cart before the screen opens.
        cart->addItem(SaleItem{.productId = 1,
                               .productName = QStringLiteral("Arroz"),
                               .unitPrice = 10,
                               .quantity = 2});
        // Credit mode for customer 4 with 100 available.
        cart->setFiadoMode(
            {{QStringLiteral("id"), 4}, {QStringLiteral("name"), QStringLiteral("Ana")}},
            {{QStringLiteral("available"), 100.0}});
        // An unconfirmed credit sale is what turns the finish button into "Verificar Fiado".
        cart->setCreditSaleUnconfirmed(true);
        auto* screen = new SalesScreen;
        m_fx->navigator()->setRoot(screen);
        // The window is activated and waited on, so the focus checks that follow are real.
        m_fx->window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window()));
        // The label, the icon name and the "checking" property are what give the button its
        // neutral look.
        QCOMPARE(child<QLabel>(window(), QStringLiteral("finishSaleText"))->text(),
                 QStringLiteral("Verificar Fiado"));
        QCOMPARE(child(window(), QStringLiteral("finishSaleIcon"))->property("iconName").toString(),
                 QStringLiteral("manage_search"));
        QVERIFY(child(window(), QStringLiteral("finishSaleButton"))->property("checking").toBool());
        // What the start found of the earlier run is told first, in a dialog
        // the seller closes (Enter presses "Entendi").
        QTRY_VERIFY(window()->findChild<QWidget*>(QStringLiteral("tillJournalNoticeDialog")));
        auto* notice = window()->findChild<QWidget*>(QStringLiteral("tillJournalNoticeDialog"));
        const QString cancelled = QStringLiteral(
            "A venda #140 foi cancelada antes de o programa fechar. Estoque restaurado. Devolva "
            "ao cliente o PIX de R$ 25,97 pago nela.");
        bool told = false;
        // The sentence may sit inside a longer label, so the check is contains.
        for (const QLabel* label : notice->findChildren<QLabel*>())
            told = told || label->text().contains(cancelled);
        QVERIFY(told);
        // At each size the notice must have no cut labels before its snapshot.
        for (const QSize size : {QSize(900, 600), QSize(1366, 768), QSize(1920, 1080)}) {
            m_fx->window->resize(size);
            QTRY_COMPARE(ui_test::cutLabels(notice), QStringList());
            ui_test::snapshot(window(), QStringLiteral("pendencias-%1").arg(size.width()));
        }
        // Enter on the notice presses "Entendi".
        pressKey(Qt::Key_Return);
        QTRY_VERIFY(!window()->findChild<QWidget*>(QStringLiteral("tillJournalNoticeDialog")));
        for (const QSize size : {QSize(900, 600), QSize(1366, 768), QSize(1920, 1080)}) {
            m_fx->window->resize(size);
            ui_test::snapshot(window(), QStringLiteral("verificar-fiado-%1").arg(size.width()));
        }
        QWidget* finish = child(window(), QStringLiteral("finishSaleButton"));
        // The click goes through the window handle, at the button's centre mapped into window
        // coordinates, as the window system would deliver it.
        QTest::mouseClick(window()->windowHandle(), Qt::LeftButton, {},
                          finish->mapTo(window(), finish->rect().center()));
        SnackBarMessenger* messenger = SnackBarMessenger::of(screen);
        // The 403 turns into this message within the hang timeout.
        QTRY_VERIFY_WITH_TIMEOUT(messenger->currentText().startsWith(QStringLiteral(
                                     "Não foi possível confirmar se a venda fiada foi registrada")),
                                 kHangMs);
        QVERIFY(messenger->currentSnackBar()->isVisible());
        // The focus goes back to the add-product button, where a scan lands.
        QCOMPARE(QApplication::focusWidget(), child(window(), QStringLiteral("addProductButton")));
        // A refused check settles nothing, so the sale stays unconfirmed.
        QVERIFY(cart->isCreditSaleUnconfirmed());
        // The screen and the shared journal are cleared so they do not leak into later tests.
        m_fx->navigator()->setRoot(new QWidget);
        TillJournal::resetShared();
    }

    void creditSaleCompleted_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QStringList>("lines");
        // Numbers are written with a dot and two decimals: 45.9 becomes "R$ 45.90".
        QTest::newRow("numbers") << QByteArray(
                                        "{'sale':{'customer_name':'Ana','final_amount':45.9},'"
                                        "customer_credit':{'available_credit':54.1}}")
                                 << QStringList{"Cliente: Ana", "Valor: R$ 45.90",
                                                "Crédito Restante: R$ 54.10"};
        // Numeric texts are read too, blanks included: " 7 " becomes 7.00.
        QTest::newRow("numeric texts")
            << QByteArray(
                   "{'sale':{'customer_name':'Ana','final_amount':'45.90'},'customer_credit':{'"
                   "available_credit':' 7 '}}")
            << QStringList{"Cliente: Ana", "Valor: R$ 45.90", "Crédito Restante: R$ 7.00"};
        // With no name the line shows N/A. A comma-decimal text and a null both fall back to 0.00.
        QTest::newRow("nothing readable")
            << QByteArray(
                   "{'sale':{'final_amount':'45,90'},'customer_credit':{'available_credit':null}}")
            << QStringList{"Cliente: N/A", "Valor: R$ 0.00", "Crédito Restante: R$ 0.00"};
        QTest::newRow("empty data")
            << QByteArray("{}")
            << QStringList{"Cliente: N/A", "Valor: R$ 0.00", "Crédito Restante: R$ 0.00"};
    }
    void creditSaleCompleted() {
        QFETCH(QByteArray, data);
        QFETCH(QStringList, lines);
        ScreenCheckoutUi ui(m_root);
        // Each label is found by its fiadoLineN name, in the order of the expected lines.
        ui.showFiadoSaleCompletedDialog(json(data));
        QWidget* dialog = child(window(), QStringLiteral("fiadoCompletedDialog"));
        QTRY_VERIFY(dialog->isVisible());
        const QStringList texts = visibleTexts(dialog);
        for (const QString& expected :
             {QStringLiteral("Venda Fiada Salva"),
              QStringLiteral("A venda fiada foi registrada com sucesso!"),
              QStringLiteral("Detalhes da Venda Fiada:"),
              QStringLiteral("O estoque será baixado quando a venda for quitada.")})
            QVERIFY2(texts.contains(expected), qPrintable(expected));
        for (int i = 0; i < lines.size(); ++i)
            QCOMPARE(child<QLabel>(dialog, QStringLiteral("fiadoLine%1").arg(i))->text(), lines[i]);
        QTest::mouseClick(child(dialog, QStringLiteral("fiadoCompletedOk")), Qt::LeftButton);
        QTRY_VERIFY(!window()->findChild<QWidget*>(QStringLiteral("fiadoCompletedDialog")));
    }

    void creditSheetAfterSameCreditPurchase_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Escape") << int(Qt::Key_Escape);
    }
    // "Sim, é a mesma compra" for a credit sale saved before, then the
    // "Venda Fiada Salva" sheet opens while the question is still closing:
    // the sheet takes the keyboard, and Enter or Escape closes it.
    void creditSheetAfterSameCreditPurchase() {
        QFETCH(int, key);
        ScreenCheckoutUi ui(m_root);
        // A credit sale of 8200 cents whose cart is exactly the sale.
        FinishedSaleSummary sale{
            137, Money::fromCents(8200), {"2 × Arroz 5 kg"}, {"2 × Arroz 5 kg"}};
        sale.credit = true;
        sale.fit = FinishedSaleSummary::Fit::Same;
        QCoro::Task<SamePurchase> asked = ui.askSamePurchase(sale);
        QPushButton* same = nullptr;
        QTRY_VERIFY((same = buttonWithText(window(), "Sim, é a mesma compra")));
        // Clicking the button makes the task answer Same, and the dialog starts closing.
        QTest::mouseClick(same, Qt::LeftButton);
        QCOMPARE(int(awaitTask(std::move(asked))), int(SamePurchase::Same));
        // The credit sheet is opened at once, while the question may still be on its way out.
        ui.showFiadoSaleCompletedDialog(
            json("{'sale':{'customer_name':'Ana','final_amount':82},'customer_credit':{'"
                 "available_credit':297.5}}"));
        QWidget* dialog = child(window(), QStringLiteral("fiadoCompletedDialog"));
        QTRY_VERIFY(dialog->isVisible());
        // Whatever else the closing question does, the keys reach the sheet.
        QTRY_VERIFY(!window()->findChild<QWidget*>(QStringLiteral("samePurchaseDialog")));
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused);
        QVERIFY2(dialog->isAncestorOf(focused), qPrintable(focused->objectName()));
        // The key goes to the focused widget, and either key has to close the sheet.
        QTest::keyClick(focused, Qt::Key(key));
        QTRY_VERIFY(!window()->findChild<QWidget*>(QStringLiteral("fiadoCompletedDialog")));
    }

    // The first scan after a start went into the notice of what the
    // journal found, and its Enter pressed "Entendi" unread. Until the start
    // has told what it found, the till says it is waiting and takes no
    // scan: a code read over the notice is named as not added, and once the
    // seller has read it the next scan goes into the cart.
    void theTillWaitsForWhatItsStartFound() {
        // The till journal file sits beside the preferences file.
        const QString folder = QFileInfo(PreferenceStore::instance().filePath()).absolutePath();
        {
            // A cut-off JSON body, with a drafts array that is never closed, makes the company 3
            // journal file unreadable.
            QFile file(folder + QStringLiteral("/caixa-3.json"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(R"({"drafts":[78,)");
        }
        // Resetting the shared journal makes the screen read the damaged file anew.
        TillJournal::resetShared();
        ProviderRegistry::instance().registerProvider<ProductsProvider>();
        ProviderRegistry::instance().registerProvider<SalesProvider>();
        User seller;
        seller.id = 7;
        seller.companyId = 3;
        m_fx->auth()->setCurrentUser(seller);
        const QString code = QStringLiteral("7891000316003");
        // A products request whose last query value is the scanned code gets one product with that
        // barcode. Every other request gets an empty list.
        m_fx->session.backend.setFallback([code](const RecordedRequest& request) {
            const bool scanned = request.path.endsWith(u"products.php") &&
                                 !request.query().isEmpty() &&
                                 request.query().last().second == code;
            return FakeReply::json(
                200, scanned ? R"({"success":true,"data":[{"id":3,"name":"Feijão","sale_price":10,)"
                               R"("stock_quantity":5,"barcode":"7891000316003"}]})"
                             : R"({"success":true,"data":[]})");
        });
        // Whatever fails, the guard restores a plain root and clears the journal.
        const auto cleanup = qScopeGuard([this] {
            m_fx->navigator()->setRoot(new QWidget);
            TillJournal::resetShared();
        });

        auto* screen = new SalesScreen;
        m_fx->navigator()->setRoot(screen);
        // The banner that says the till is waiting for its start check.
        QWidget* waiting = child(screen, QStringLiteral("tillStartCheck"));
        auto notice = [this] {
            return window()->findChild<QWidget*>(QStringLiteral("tillJournalNoticeDialog"));
        };
        QTRY_VERIFY(notice());
        QVERIFY(waiting->isVisible());
        QCOMPARE(child<QLabel>(waiting, QStringLiteral("tillStartCheckText"))->text(),
                 QStringLiteral("Conferindo pendências do caixa…"));
        // While the banner shows, the add-product button is disabled.
        QVERIFY(!child(screen, QStringLiteral("addProductButton"))->isEnabled());
        for (const QSize size : {QSize(900, 600), QSize(1366, 768), QSize(1920, 1080)}) {
            m_fx->window->resize(size);
            QCoreApplication::processEvents();
            window()->grab().save(
                QStringLiteral("/tmp/sales_start_waiting_%1.png").arg(size.width()));
        }

        // The reader types into the focused widget, so something has to hold the focus first.
        QTRY_VERIFY(QApplication::focusWidget());
        ui_test::Reader reader(window()->windowHandle());
        // A scan ends with Enter. The notice has to stay open, and the code is named as not added.
        reader.scan(code);
        QCoreApplication::processEvents();
        QVERIFY2(notice() && notice()->isVisible(), "the reader's Enter answered the notice");
        QTRY_VERIFY(m_fx->messageTexts().contains(
            QStringLiteral("Código \"") + code +
            QStringLiteral("\" não foi adicionado: feche a janela aberta e escaneie de novo.")));
        // The scan put nothing in the cart.
        QVERIFY(provider<SalesProvider>()->saleItems().isEmpty());

        QTest::mouseClick(buttonWithText(window(), "Entendi"), Qt::LeftButton);
        QTRY_VERIFY(!notice());
        // The draft the damaged file named cannot be read here: that is told
        // in a notice of its own, and the till still waits until it is read.
        QTRY_VERIFY(!waiting->isVisible() || notice());
        if (notice()) {
            QVERIFY(waiting->isVisible());
            QTRY_VERIFY(buttonWithText(window(), "Entendi"));
            QTest::mouseClick(buttonWithText(window(), "Entendi"), Qt::LeftButton);
            QTRY_VERIFY(!notice());
        }
        // With every notice read, the banner goes away and the focus returns to the add-product
        // button.
        QTRY_VERIFY(!waiting->isVisible());
        QTRY_COMPARE(QApplication::focusWidget(),
                     child(screen, QStringLiteral("addProductButton")));
        reader.pause();
        reader.scan(code);
        // This scan matches the fallback, so a single Feijão lands in the cart within the hang
        // timeout.
        QTRY_COMPARE_WITH_TIMEOUT(provider<SalesProvider>()->saleItems().size(), 1, kHangMs);
        QCOMPARE(provider<SalesProvider>()->saleItems().first().productName,
                 QStringLiteral("Feijão"));
    }

    // What the till journal has to say reaches the seller on the point of
    // sale at once, and again before a sale that would rely on it: a file
    // that did not read, set aside, with what was recovered; a journal that
    // cannot be written.
    void journalTroubleIsShownBeforeTheSale_data() {
        QTest::addColumn<bool>("unwritable");
        QTest::addColumn<QString>("told");
        QTest::newRow("a damaged file set aside")
            << false
            << QStringLiteral(
                   "não puderam ser lidas por inteiro (o conteúdo está danificado ou "
                   "incompleto). Foram recuperados os itens inteiros: 1 venda em aberto");
        QTest::newRow("a folder that cannot be written")
            << true << QStringLiteral("não podem ser gravadas");
    }
    void journalTroubleIsShownBeforeTheSale() {
        QFETCH(bool, unwritable);
        QFETCH(QString, told);
        // Lives for the whole test, so the file created inside it stays in place.
        QTemporaryDir blocked;
        const QString folder = QFileInfo(PreferenceStore::instance().filePath()).absolutePath();
        // The preferences store is replaced with one whose folder is an ordinary file. The
        // journal, kept beside the preferences, cannot be written there.
        if (unwritable) {
            // A file where the folder would be: not even the superuser writes there.
            QFile file(blocked.filePath(QStringLiteral("arquivo")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            PreferenceStore::setInstance(std::make_unique<PreferenceStore>(
                file.fileName() + QStringLiteral("/prefs.ini"), m_fx->session.credentials));
        } else {
            // Otherwise a cut-off JSON body damages the company 3 journal file.
            QFile file(folder + QStringLiteral("/caixa-3.json"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(R"({"drafts":[78,)");
        }
        TillJournal::resetShared();
        ProviderRegistry::instance().registerProvider<ProductsProvider>();
        ProviderRegistry::instance().registerProvider<SalesProvider>();
        User seller;
        seller.id = 7;
        seller.companyId = 3;
        m_fx->auth()->setCurrentUser(seller);

        auto* screen = new SalesScreen;
        m_fx->navigator()->setRoot(screen);
        auto noticeShown = [this] {
            return window()->findChild<QWidget*>(QStringLiteral("tillJournalNoticeDialog"));
        };
        // At the screen's start the notice tells the trouble found.
        QTRY_VERIFY(noticeShown());
        const QString shown = visibleTexts(window()).join(u'\n');
        QVERIFY2(shown.contains(told), qPrintable(shown));
        for (const QSize size : {QSize(1366, 768), QSize(1920, 1080), QSize(900, 600)}) {
            m_fx->window->resize(size);
            // Snapshot names carry the data tag and the size, so both rows keep their own images.
            ui_test::snapshot(window(), QStringLiteral("till-journal-notice-%1-%2x%3")
                                            .arg(QLatin1String(QTest::currentDataTag()))
                                            .arg(size.width())
                                            .arg(size.height()));
        }
        QTest::mouseClick(buttonWithText(window(), "Entendi"), Qt::LeftButton);
        QTRY_VERIFY(!noticeShown());

        // A one-item cart lets the finish button open the CPF sheet.
        provider<SalesProvider>()->addItem(
            SaleItem{.productId = 1, .productName = QStringLiteral("Arroz"), .unitPrice = 10});
        QTest::mouseClick(child(window(), QStringLiteral("finishSaleButton")), Qt::LeftButton);
        QWidget* sheet = nullptr;
        // Before the sale the notice does not open again. A message about unwritten entries
        // appears only in the unwritable row.
        QTRY_VERIFY((sheet = window()->findChild<QWidget*>(QStringLiteral("cpfEmailSheet"))));
        QVERIFY(!noticeShown());
        QCOMPARE(m_fx->messageTexts().join(u'\n').contains(
                     QStringLiteral("As pendências do caixa não estão sendo gravadas")),
                 unwritable);
        QTest::mouseClick(child(sheet, QStringLiteral("cpfEmailCancel")), Qt::LeftButton);
        QTRY_VERIFY(!window()->findChild<QWidget*>(QStringLiteral("cpfEmailSheet")));
        // The damaged file was set aside, so nothing remains under its name.
        if (!unwritable) QVERIFY(!QFileInfo(folder + QStringLiteral("/caixa-3.json")).exists());
        m_fx->navigator()->setRoot(new QWidget);
        TillJournal::resetShared();
    }

    // A press that waits while a closed till's file is read on a worker
    // (here held busy) says so at once, and takes the word back when the
    // reading ends.
    void pressWaitingOnATakeOverSaysSo() {
        // A fresh folder holds the journal path for this test.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("caixa-3.json"));
        {
            // A file is named from the journal path with ".json" removed, then a dot, 32 'a'
            // characters and ".json". It lists 900 drafts, ids 1 to 900, and the journal reads it
            // as another till's file to take over.
            QFile gone(path.chopped(5) + u'.' + QString(32, u'a') + QStringLiteral(".json"));
            QVERIFY(gone.open(QIODevice::WriteOnly));
            QByteArray bytes = R"({"version":1,"drafts":[1)";
            for (int id = 2; id <= 900; ++id) bytes += ',' + QByteArray::number(id);
            gone.write(bytes + "]}");
        }
        TillJournal journal(path);
        // The shared workers are all busy until the test lets one go.
        QThreadPool* pool = QThreadPool::globalInstance();
        // The pool size is saved so the guard can restore it.
        const int workers = pool->maxThreadCount();
        // With a single worker that blocks on the semaphore, the file reading has to wait in the
        // queue.
        pool->setMaxThreadCount(1);
        QSemaphore gate;
        pool->start([&gate] { gate.acquire(); });
        bool done = false;
        // Whatever fails, the press ends before what it uses goes.
        const auto letGo = qScopeGuard([&] {
            gate.release();
            pool->waitForDone();
            pool->setMaxThreadCount(workers);
            if (!QTest::qWaitFor([&] { return done; }, 10'000)) qWarning("the press did not end");
        });
        // The press awaits the journal news for the root page and sets done only after that call
        // returns.
        const auto press = [&]() -> QCoro::Task<> {
            co_await tellTillJournalNews(m_root, &journal, true);
            done = true;
        };
        QCoro::Task<> running = press();
        // While the reading waits, the message is already shown and the press has not finished.
        QTRY_VERIFY(m_fx->messageTexts().contains(kTakingOverText));
        QVERIFY(!done);
        // Releasing the blocked worker lets the reading run.
        gate.release();
        QTRY_VERIFY_WITH_TIMEOUT(done, 10'000);
        // Once the reading ends, the message is withdrawn.
        QTRY_VERIFY(!SnackBarMessenger::of(window())->isShowing());
        // All 900 drafts from the other file are now in this journal.
        QCOMPARE(journal.drafts().size(), 900);
    }
};

// QTEST_MAIN creates a QApplication, which these widget tests need.
QTEST_MAIN(TestCheckoutSheets)
#include "tst_checkout_sheets.moc"
