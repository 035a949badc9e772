// Every field where the shop types money, driven key by key as a seller
// types: what stands in the field afterwards and the amount the screen makes
// of it (what it sends, returns or saves).
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "await_task.h"
#include "hang_wait.h"
#include "models/pending_sale.h"
#include "models/product_form.h"
#include "providers/categories_provider.h"
#include "providers/provider_registry.h"
#include "screens/customers/credit_limit_dialog.h"
#include "screens/customers/customer_form_fields.h"
#include "screens/customers/debt_payment_sheet.h"
#include "screens/payments/payment_method_dialog.h"
#include "screens/products/product_add_screen.h"
#include "screens/sales/sale_adjustments.h"
#include "utils/money.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/app_window.h"
#include "widgets/common/custom_text_field.h"
#include "widgets/common/motion.h"
#include "widgets/common/navigator.h"
#include "window_fixture.h"

using ui_test::child;

namespace {

// What a field holds after typing, and the amount taken from it: cents, or
// grams for the weight; none when the screen takes no amount.
struct Reading {
    // Text the field holds once every key has gone in, read straight from the widget after any
    // refusals it made.
    QString shown;
    // Cents, or grams for the weight field; it stays empty when the screen is cancelled, fails
    // validation, has no card share or gives a zero adjustment.
    std::optional<qint64> units;
};

// Focus is set first, then each character is sent on its own, so a key the field refuses only
// drops that character and the final text shows exactly what was kept.
void typeKeys(QWidget* editor, const QString& keys) {
    editor->setFocus();
    for (const QChar c : keys) ui_test::typeChar(editor, c);
}

// Selecting everything and pressing Delete empties a field that may open holding text, so the
// typed keys replace that text instead of joining it.
void typeAfterClearing(QLineEdit* editor, const QString& keys) {
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Delete);
    typeKeys(editor, keys);
}

// An absent amount stays absent; any other amount goes through money::toCents.
std::optional<qint64> centsOf(std::optional<double> amount) {
    if (!amount) return std::nullopt;
    return money::toCents(*amount);
}

// The total of 2,000,000,000 cents is far above the largest amount in the cases, so the card share
// typed here is never capped by the total.
Reading splitShare(QWidget* window, const QString& keys) {
    // A total above every amount typed here, so the other share stays positive.
    auto task = showPaymentMethodDialog(Money::fromCents(2'000'000'000), window);
    auto* sheet = child<PaymentMethodDialog>(window, QStringLiteral("paymentMethodDialog"));
    // Both options are clicked, 12 pixels into each, before the card amount field is looked up by
    // name.
    for (const char* option : {"paymentOption_Cartao", "paymentOption_PIX"})
        QTest::mouseClick(child(sheet, QString::fromLatin1(option)), Qt::LeftButton, {},
                          QPoint(12, 12));
    auto* field = child<QLineEdit>(sheet, QStringLiteral("paymentAmount_Cartao"));
    typeAfterClearing(field, keys);
    Reading read{field->text(), std::nullopt};
    // Only the card's share is taken; if the split holds none, the reading keeps no amount.
    for (const auto& share : sheet->split().shares())
        if (share.first == PaymentMethod::Card) read.units = share.second.cents();
    // Closing and awaiting the task before returning leaves no dialog open for the next row.
    QTest::mouseClick(child(sheet, QStringLiteral("paymentCloseButton")), Qt::LeftButton);
    awaitTask(std::move(task));
    return read;
}

Reading cashReceived(QWidget* window, const QString& keys) {
    // A cent due: every amount typed here is enough to confirm.
    auto task = showCashAmountDialog(Money::fromCents(1), false, window);
    auto* cash = child<CashAmountDialog>(window, QStringLiteral("cashAmountDialog"));
    typeKeys(cash->amountField(), keys);
    Reading read{cash->amountField()->text(), std::nullopt};
    // When the typed text leaves Confirm disabled, Cancel is clicked instead, so the task still
    // ends; it then yields no result and the reading keeps no amount.
    auto* confirm = child<QPushButton>(cash, QStringLiteral("cashConfirmButton"));
    QTest::mouseClick(
        confirm->isEnabled() ? confirm : child(cash, QStringLiteral("cashCancelButton")),
        Qt::LeftButton);
    const std::optional<CashReceived> result = awaitTask(std::move(task));
    if (result) read.units = result->paid.cents();
    return read;
}

// The sales screen sets the cart's discount and surcharge to what
// readSaleAmount makes of the texts "Aplicar" hands over.
Reading adjustment(QWidget* window, const QString& keys, const QString& fieldName) {
    // The apply callback writes both texts into these locals by reference; they are read only
    // after the task is awaited.
    QString discount, surcharge;
    auto* dialog = new DiscountDialog(Money::fromCents(10000), Money(), Money(),
                                      [&](const QString& d, const QString& s) {
                                          discount = d;
                                          surcharge = s;
                                      });
    DialogOptions options;
    // The discount field is given the opening focus; typeKeys still focuses whichever field is
    // under test.
    options.focus = dialog->discountField();
    auto task = showAppDialog<bool>(dialog, options, window);
    CustomTextField* field = ui_test::field(dialog, fieldName);
    typeKeys(field->lineEdit(), keys);
    Reading read{field->text(), std::nullopt};
    QTest::mouseClick(child<QPushButton>(dialog, QStringLiteral("discountApply")), Qt::LeftButton);
    awaitTask(std::move(task));
    // Only the text of the field under test is parsed: a surcharge row ignores the discount text,
    // and the other way round.
    const qint64 cents =
        readSaleAmount(fieldName == QStringLiteral("discountField") ? discount : surcharge).cents();
    // No discount at all is what a text without an amount gives.
    if (cents != 0) read.units = cents;
    return read;
}

// Builds the customer form in its own host widget rather than the fixture's window, which is why
// its driver ignores the window argument.
Reading customerLimit(const QString& keys) {
    QWidget host;
    CustomerFormFields fields(CustomerFormFields::Variant::Page, std::nullopt, &host);
    host.show();
    // The name is filled in before validation, so the typed limit is the field under test.
    fields.name()->setText(QStringLiteral("Ana"));
    typeKeys(fields.creditLimit()->lineEdit(), keys);
    Reading read{fields.creditLimit()->text(), std::nullopt};
    // A record is built, and an amount read, only when validation passes; otherwise the reading
    // keeps no amount.
    if (fields.validate())
        read.units = customer_form::buildRecord(std::nullopt, fields.input()).creditLimit.cents();
    return read;
}

// Typed straight after opening, as the user does: the current limit is replaced.
Reading limitDialog(QWidget* window, const QString& keys) {
    auto task = showCreditLimitDialog(40000, window);
    CustomTextField* field = ui_test::field(window, QStringLiteral("creditLimitField"));
    // Unlike typeKeys there is no setFocus call, so the keys go in with whatever focus the dialog
    // opened with.
    for (const QChar c : keys) ui_test::typeChar(field->lineEdit(), c);
    Reading read{field->text(), std::nullopt};
    QTest::mouseClick(child<QPushButton>(window, QStringLiteral("creditLimitApply")),
                      Qt::LeftButton);
    // The dialog's result is a double or nothing; centsOf turns it into cents or keeps it empty.
    read.units = centsOf(awaitTask(std::move(task)));
    return read;
}

Reading debtPayment(QWidget* window, const QString& keys) {
    // One pending sale of 12000 cents makes the debt: typing "1.234,56" gives 123456 cents, which
    // is above it and raises the overpay question.
    auto task = showDebtPaymentSheet(
        {PendingSale{.id = 11, .remainingAmount = Money::fromCents(12000)}}, window);
    auto* sheet = window->findChild<DebtPaymentSheet*>();
    // qFatal stops the whole run, because no later step can work without the sheet.
    if (!sheet) qFatal("the payment sheet did not open");
    CustomTextField* field = ui_test::field(sheet, QStringLiteral("debtPaymentAmount"));
    typeKeys(field->lineEdit(), keys);
    Reading read{field->text(), std::nullopt};
    // Without an amount "Receber" leaves the sheet open, silently: it is cancelled then.
    const bool takes = sheet->currentChoice().has_value();
    const bool above = takes && sheet->currentChoice()->amount > sheet->totalDebt();
    QTest::mouseClick(child<QPushButton>(sheet, takes ? QStringLiteral("debtPaymentReceive")
                                                      : QStringLiteral("debtPaymentCancel")),
                      Qt::LeftButton);
    // Above the debt the seller is asked first, and goes on.
    QPushButton* proceed = nullptr;
    // Polls until a visible button labelled "Receber assim" appears, keeping the last one found;
    // this happens only for an amount above the debt.
    if (above && !hang_wait::until([&] {
            for (QPushButton* b : window->findChildren<QPushButton*>())
                if (b->isVisible() && b->text() == QStringLiteral("Receber assim")) proceed = b;
            return proceed != nullptr;
        }))
        qFatal("the overpay question did not open");
    // proceed can be non-null only after the wait above, so for amounts within the debt the task
    // ends on the first click alone.
    if (proceed) QTest::mouseClick(proceed, Qt::LeftButton);
    const std::optional<DebtPaymentChoice> choice = awaitTask(std::move(task));
    if (choice) read.units = choice->amount.cents();
    return read;
}

// The product the new-product form sends is built from what its fields hold.
Reading productField(QWidget* window, const QString& keys, const QString& fieldName) {
    ProductAddScreen form({}, window);
    form.show();
    CustomTextField* field = ui_test::field(&form, fieldName);
    typeKeys(field->lineEdit(), keys);
    Reading read{field->text(), std::nullopt};
    // Every row builds the product from all the form's values, but only the field under test is
    // read back.
    const Product product = product_form::buildProduct(form.values());
    if (fieldName == QStringLiteral("productSalePriceField"))
        read.units = product.salePrice.amount()->cents();
    if (fieldName == QStringLiteral("productPurchasePriceField"))
        read.units = product.purchasePrice.amount()->cents();
    if (fieldName == QStringLiteral("productWeightField") && product.weight)
        read.units = qRound64(*product.weight * 1000);
    return read;
}

// The three ways a field takes money: two decimals; two decimals where a
// minus still reaches the field, whose own reading refuses it; a weight with three.
enum class Kind { Money, Signed, Weight };

using Driver = std::function<Reading(QWidget* window, const QString& keys)>;

// One entry per money field: its name labels the data rows, its kind chooses which expectation
// applies, and drive runs the screen and reads it.
struct Field {
    const char* name;
    Kind kind;
    Driver drive;
};

// The field name is captured by value, because the returned driver is stored and outlives this
// call.
Driver productDriver(const QString& fieldName) {
    return
        [fieldName](QWidget* w, const QString& keys) { return productField(w, keys, fieldName); };
}

Driver adjustmentDriver(const QString& fieldName) {
    return [fieldName](QWidget* w, const QString& keys) { return adjustment(w, keys, fieldName); };
}

// Built once, on first use; data rows refer to entries by index, so this order fixes which row
// drives which field.
const QList<Field>& fields() {
    static const QList<Field> all{
        {"split share", Kind::Money, splitShare},
        {"cash received", Kind::Money, cashReceived},
        {"discount", Kind::Signed, adjustmentDriver(QStringLiteral("discountField"))},
        {"surcharge", Kind::Signed, adjustmentDriver(QStringLiteral("surchargeField"))},
        {"customer limit", Kind::Money,
         [](QWidget*, const QString& keys) { return customerLimit(keys); }},
        {"limit dialog", Kind::Signed, limitDialog},
        {"debt payment", Kind::Signed, debtPayment},
        {"sale price", Kind::Money, productDriver(QStringLiteral("productSalePriceField"))},
        {"purchase price", Kind::Money, productDriver(QStringLiteral("productPurchasePriceField"))},
        {"weight", Kind::Weight, productDriver(QStringLiteral("productWeightField"))},
    };
    return all;
}

// Expected text and amount for one field kind; units of -1 (kNone) stand for no amount.
struct Expect {
    const char* shown;
    qint64 units;  // -1: none
};

// Text to type, with one expectation for the money fields in cents and one for the weight field in
// grams.
struct Case {
    const char* typed;
    Expect money;
    Expect weight;
};

constexpr qint64 kNone = -1;

// "1e2" shows "12" because the e is refused, giving 1200 cents or 12000 grams. "10,505" stops at
// two decimals for money (1050) but keeps three as a weight (10505 g). "1.000" reads as a
// thousand, while "19.90" reads like "19,90". The minus in "-5" is dropped.
const Case kCases[] = {
    {"20,00", {"20,00", 2000}, {"20,00", 20000}},
    {"50,5", {"50,5", 5050}, {"50,5", 50500}},
    {"10,50", {"10,50", 1050}, {"10,50", 10500}},
    {"1.234,56", {"1.234,56", 123456}, {"1.234,56", 1234560}},
    {"1.000", {"1.000", 100000}, {"1.000", 1000000}},
    {"19,90", {"19,90", 1990}, {"19,90", 19900}},
    {"0,5", {"0,5", 50}, {"0,5", 500}},
    {"19.90", {"19.90", 1990}, {"19.90", 19900}},
    {"1e2", {"12", 1200}, {"12", 12000}},
    {"10,505", {"10,50", 1050}, {"10,505", 10505}},
    {"1e17", {"117", 11700}, {"117", 117000}},
    // The ceiling (R$ 10.000.000,00, a million kilos) and a digit past it.
    {"10000000,00", {"10000000,00", 1'000'000'000}, {"1000000,00", 1'000'000'000}},
    {"100000000", {"10000000", 1'000'000'000}, {"1000000", 1'000'000'000}},
    {"-5", {"5", 500}, {"5", 5000}},
};

}  // namespace

// Each data row runs on a fresh fixture window, created in init and destroyed in cleanup.
class TestMoneyFields : public QObject {
    Q_OBJECT

    std::unique_ptr<ui_test::WindowFixture> m_fx;

private slots:
    // Animations are switched off once for the whole run, so dialogs open and close without
    // waiting on motion.
    void initTestCase() { Motion::setAnimationsEnabled(false); }
    void init() {
        m_fx = std::make_unique<ui_test::WindowFixture>();
        // The categories provider is registered before any screen is built in the row.
        ProviderRegistry::instance().registerProvider<CategoriesProvider>();
        m_fx->navigator()->setRoot(new QWidget);
        m_fx->window->show();
    }
    // Destroying the fixture after each row leaves nothing open for the next one.
    void cleanup() { m_fx.reset(); }

    // Ten fields times fourteen cases gives 140 rows, each labelled "field: typed".
    void typedMoney_data() {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<qint64>("units");
        for (int i = 0; i < fields().size(); ++i) {
            const Field& field = fields()[i];
            for (const Case& c : kCases) {
                Expect e = field.kind == Kind::Weight ? c.weight : c.money;
                // The minus stands; the field's reading finds no amount in "-5".
                if (field.kind == Kind::Signed && QByteArray(c.typed).startsWith('-'))
                    e = {c.typed, kNone};
                QTest::addRow("%s: %s", field.name, c.typed)
                    << i << QString::fromLatin1(c.typed) << QString::fromLatin1(e.shown) << e.units;
            }
        }
    }
    void typedMoney() {
        QFETCH(int, field);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(qint64, units);
        const Reading read = fields()[field].drive(m_fx->window.get(), typed);
        QCOMPARE(read.shown, shown);
        // kNone in the data becomes an empty optional, so a row expecting no amount fails if any
        // amount came back.
        QCOMPARE(read.units, units == kNone ? std::nullopt : std::optional<qint64>(units));
    }
};

QTEST_MAIN(TestMoneyFields)
#include "tst_money_fields.moc"
