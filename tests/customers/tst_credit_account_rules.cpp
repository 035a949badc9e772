// The customer credit account's rules without a window: usage texts, the pay
// button, typed amounts, payment reports and the overpay question.
#include <QTest>

#include "models/customer.h"
#include "models/payment.h"
#include "models/pending_sale.h"
#include "models/sale.h"
#include "services/credit_account_rules.h"
#include "services/customer_service.h"
#include "utils/ordered_json.h"

using namespace credit_account;

#ifndef Q_MOC_RUN
namespace {

// Parses a fixture reply and stops the whole run with qFatal on any parse error, so a typo in a
// raw string cannot pass quietly as one of the "unreadable" cases below.
OrderedJson parsed(const QByteArray& json) {
    QString error;
    OrderedJson value = OrderedJson::parse(json, &error);
    if (!error.isEmpty()) qFatal("bad fixture json: %s", qPrintable(error));
    return value;
}

// Sets only the id, the remaining amount and the days overdue; the pay button rows leave overdue
// at its default of 0 because the label reads only the remaining amounts.
PendingSale pending(qint64 id, double remaining, qint64 overdue = 0) {
    PendingSale sale;
    sale.id = id;
    sale.remainingAmount = Money::fromDouble(remaining);
    sale.daysOverdue = overdue;
    return sale;
}

}  // namespace

#endif

// The JSON replies below are raw strings, which moc cannot read: it is
// shown the slots alone.
#ifdef Q_MOC_RUN
class TestCreditAccountRules : public QObject {
    Q_OBJECT
private slots:
    // moc sees only this declaration, so every slot defined in the #else class must also be listed
    // here with the same signature; QTest finds slots through the meta-object, so a test defined
    // below but missing here never runs.
    void usageTexts_data();
    void usageTexts();
    void payButtonLabels_data();
    void payButtonLabels();
    void typedAmounts_data();
    void typedAmounts();
    void limitPrefills();
    void paymentReports_data();
    void paymentReports();
    void overpayQuestionNamesTheChange();
    void overdueTexts();
    void creditStatus_data();
    void creditStatus();
};
#else
class TestCreditAccountRules : public QObject {
    Q_OBJECT

private slots:
    // The fill is a fraction of the bar from 0 to 1, and the text is the percentage with one
    // decimal and a point. A limit of zero or below, or a used value that is not a number, gives
    // an empty bar and "0.0%". Above the limit the bar stays capped at 1.0 while the text is not
    // capped.
    void usageTexts_data() {
        QTest::addColumn<double>("used");
        QTest::addColumn<double>("limit");
        QTest::addColumn<double>("fill");
        QTest::addColumn<QString>("text");
        QTest::newRow("no limit: empty bar, 0.0")
            << 50.0 << 0.0 << 0.0 << "0.0% do limite utilizado";
        QTest::newRow("negative limit") << 50.0 << -10.0 << 0.0 << "0.0% do limite utilizado";
        QTest::newRow("nothing used") << 0.0 << 100.0 << 0.0 << "0.0% do limite utilizado";
        // 45.3 used of a limit of 100 is a fill of 0.453 and the text "45.3%": a point, not the
        // comma that the money texts use.
        QTest::newRow("one decimal, point")
            << 45.3 << 100.0 << 0.453 << "45.3% do limite utilizado";
        QTest::newRow("at the limit") << 100.0 << 100.0 << 1.0 << "100.0% do limite utilizado";
        QTest::newRow("over: full bar, no upper bound")
            << 150.0 << 100.0 << 1.0 << "150.0% do limite utilizado";
        QTest::newRow("not a number") << qQNaN() << 100.0 << 0.0 << "0.0% do limite utilizado";
    }
    // Both values go through Money::fromDouble first, so the rules are checked on the same Money
    // type the app passes them.
    void usageTexts() {
        QFETCH(double, used);
        QFETCH(double, limit);
        QFETCH(double, fill);
        QFETCH(QString, text);
        const Money usedMoney = Money::fromDouble(used);
        const Money limitMoney = Money::fromDouble(limit);
        QCOMPARE(usageBarFill(usedMoney, limitMoney), fill);
        QCOMPARE(usagePercentText(usedMoney, limitMoney), text);
    }

    // The label is singular for one sale and plural from two up, with the sum of the remaining
    // amounts in reais and a decimal comma: 10.50 + 20.25 gives "R$ 30,75".
    void payButtonLabels_data() {
        QTest::addColumn<QList<PendingSale> >("sales");
        QTest::addColumn<QString>("label");
        QTest::newRow("one sale") << QList<PendingSale>{pending(1, 10.5)}
                                  << "Pagar Venda: R$ 10,50";
        QTest::newRow("two sales, the sum")
            << QList<PendingSale>{pending(1, 10.5), pending(2, 20.25)} << "Pagar Vendas: R$ 30,75";
        QTest::newRow("three sales")
            << QList<PendingSale>{pending(1, 1), pending(2, 2), pending(3, 3)}
            << "Pagar Vendas: R$ 6,00";
    }
    void payButtonLabels() {
        QFETCH(QList<PendingSale>, sales);
        QFETCH(QString, label);
        QCOMPARE(payButtonLabel(sales), label);
    }

    // Either a comma or a point is read as the decimal separator, and blanks around the text are
    // trimmed. Zero and negatives still read as numbers. Any thousands grouping, empty text,
    // letters or infinity gives no value.
    void typedAmounts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("reads");
        QTest::addColumn<double>("value");
        QTest::newRow("decimal comma") << "150,50" << true << 150.5;
        QTest::newRow("decimal point") << "50.5" << true << 50.5;
        QTest::newRow("blanks around") << "  50,5 " << true << 50.5;
        QTest::newRow("zero") << "0" << true << 0.0;
        QTest::newRow("negative") << "-10" << true << -10.0;
        QTest::newRow("thousands and comma: no number") << "1.500,50" << false << 0.0;
        QTest::newRow("1.000,00: no number") << "1.000,00" << false << 0.0;
        QTest::newRow("empty") << "" << false << 0.0;
        QTest::newRow("letters") << "abc" << false << 0.0;
        QTest::newRow("infinity is no amount") << "inf" << false << 0.0;
    }
    // The value is compared only when a number was read, because an empty optional has no value to
    // take.
    void typedAmounts() {
        QFETCH(QString, text);
        QFETCH(bool, reads);
        QFETCH(double, value);
        const std::optional<double> read = readTypedAmount(text);
        QCOMPARE(read.has_value(), reads);
        if (reads) QCOMPARE(*read, value);
    }

    // With no customer, or a customer whose limit is a default Money, the prefill is "0.00". A
    // limit of 75000 cents gives "750.00": two decimals and a point, not the display comma.
    void limitPrefills() {
        QCOMPARE(limitPrefill(std::nullopt), QStringLiteral("0.00"));
        Customer c;
        c.creditLimit = Money::fromCents(75000);
        QCOMPARE(limitPrefill(c), QStringLiteral("750.00"));
        c.creditLimit = Money();
        QCOMPARE(limitPrefill(c), QStringLiteral("0.00"));
    }

    // "sent" is the amount typed for the payment and "owed" the debt shown. "readable" says
    // whether the reply had the expected shape; "lines" and "chips" are the texts the report
    // shows.
    void paymentReports_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<double>("sent");
        QTest::addColumn<double>("owed");  // the debt the seller saw
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("chips");
        // Sent 145.50 against 120.00 owed leaves 25.50, which matches remaining_payment, so the
        // change line is shown. In these rows a report that has lines carries no chips.
        QTest::newRow("left over: three lines with the amount sent")
            << QByteArray(
                   R"({"processed_sales":[{"status":"completed"},{"status":"completed"}],"remaining_payment":25.5})")
            << 145.5 << 120.0 << true
            << QStringList{"Valor: R$ 145,50", "Troco a devolver: R$ 25,50",
                           "2 venda(s) processada(s)"}
            << QStringList{};
        // Each "completed" entry counts as paid off, and the chip takes the plural "quitadas" for
        // two.
        QTest::newRow("two paid off")
            << QByteArray(
                   R"({"processed_sales":[{"status":"completed"},{"status":"completed"}],"remaining_payment":0})")
            << 10.0 << 10.0 << true << QStringList{} << QStringList{"✓ 2 quitadas"};
        QTest::newRow("one of each")
            << QByteArray(
                   R"({"processed_sales":[{"status":"completed"},{"status":"pending"}],"remaining_payment":0})")
            << 10.0 << 10.0 << true << QStringList{} << QStringList{"✓ 1 quitada", "◐ 1 parcial"};
        // Any status other than "completed", including "pending", "partial" or no status at all,
        // counts as partial: 0 quitadas and 3 parciais.
        QTest::newRow("none paid off")
            << QByteArray(
                   R"({"processed_sales":[{"status":"pending"},{"status":"partial"},{}],"remaining_payment":0})")
            << 10.0 << 10.0 << true << QStringList{} << QStringList{"✓ 0 quitadas", "◐ 3 parciais"};
        // R$ 0,01 paid against R$ 120,50 owed: what the backend says is left
        // over is no change to hand back.
        QTest::newRow("remaining beside a payment below the debt: contradicts")
            << QByteArray(
                   R"({"processed_sales":[{"sale_id":11,"amount_paid":0.01,"status":"partial"}],"remaining_payment":120.49})")
            << 0.01 << 120.5 << true
            << QStringList{"Valor: R$ 0,01", kPaymentAnswerMismatchText, "1 venda(s) processada(s)"}
            << QStringList{};
        // 130.00 sent minus 120.50 owed is 9.50, equal to remaining_payment, so the reply is taken
        // as change to hand back.
        QTest::newRow("change said only above the debt")
            << QByteArray(R"({"processed_sales":[{"status":"completed"}],"remaining_payment":9.5})")
            << 130.0 << 120.5 << true
            << QStringList{"Valor: R$ 130,00", "Troco a devolver: R$ 9,50",
                           "1 venda(s) processada(s)"}
            << QStringList{};
        // 19.50 left over is more than the 9.50 overpaid, so the mismatch text takes the place of
        // the change line.
        QTest::newRow("more left over than sent above the debt: contradicts")
            << QByteArray(
                   R"({"processed_sales":[{"status":"completed"}],"remaining_payment":19.5})")
            << 130.0 << 120.5 << true
            << QStringList{"Valor: R$ 130,00", kPaymentAnswerMismatchText,
                           "1 venda(s) processada(s)"}
            << QStringList{};
        // An overpayment of 9.50 with nothing left over is also a contradiction, not a quiet
        // payoff.
        QTest::newRow("nothing left over of a payment above the debt: contradicts")
            << QByteArray(R"({"processed_sales":[{"status":"completed"}],"remaining_payment":0})")
            << 130.0 << 120.5 << true
            << QStringList{"Valor: R$ 130,00", kPaymentAnswerMismatchText,
                           "1 venda(s) processada(s)"}
            << QStringList{};
        // Without processed_sales the reply cannot be read, and the report shows no lines and no
        // chips.
        QTest::newRow("no processed list: unreadable")
            << QByteArray(R"({"remaining_payment":0})") << 10.0 << 10.0 << false << QStringList{}
            << QStringList{};
        // remaining_payment must be a JSON number; the text "0" makes the reply unreadable.
        QTest::newRow("remaining as text: unreadable")
            << QByteArray(R"({"processed_sales":[],"remaining_payment":"0"})") << 10.0 << 10.0
            << false << QStringList{} << QStringList{};
    }
    // Only keys present in the reply are copied into the result, so a missing key leaves the field
    // at its default and paymentReport alone decides readability. The contradicts flag must be
    // true exactly when the mismatch text is among the lines.
    void paymentReports() {
        QFETCH(QByteArray, data);
        QFETCH(double, sent);
        QFETCH(double, owed);
        QFETCH(bool, readable);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, chips);
        const OrderedJson reply = parsed(data);
        DebtPaymentResult result;
        if (const OrderedJson* p = reply.find(u"processed_sales")) result.processedSales = *p;
        if (const OrderedJson* r = reply.find(u"remaining_payment")) result.remainingPayment = *r;
        const PaymentReport report =
            paymentReport(result, Money::fromDouble(sent), Money::fromDouble(owed));
        QCOMPARE(report.readable, readable);
        QCOMPARE(report.lines, lines);
        QCOMPARE(report.chips, chips);
        QCOMPARE(report.contradicts, lines.contains(kPaymentAnswerMismatchText));
    }

    // Above the debt, the difference is change the seller hands back.
    void overpayQuestionNamesTheChange() {
        // 51517 cents is R$ 515,17, written with a decimal comma and named twice: once as the
        // excess and once as the change.
        QCOMPARE(overpayQuestion(Money::fromCents(51517)),
                 QStringLiteral("O valor excede a dívida em R$ 515,17. Devolva R$ 515,17 de "
                                "troco."));
    }

    // Zero days gives an empty text, one day the singular "dia", and two days or more the plural
    // "dias".
    void overdueTexts() {
        QCOMPARE(overdueText(0), QString());
        QCOMPARE(overdueText(1), QStringLiteral("1 dia em atraso"));
        QCOMPARE(overdueText(2), QStringLiteral("2 dias em atraso"));
    }

    // The look follows the debt against the limit: above the limit it is error and Danger, owing
    // within the limit it is warning and Warning, and no debt gives check_circle and Success with
    // no pending line.
    void creditStatus_data() {
        QTest::addColumn<double>("debt");
        QTest::addColumn<double>("limit");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("pendingLine");
        QTest::addColumn<Tone>("tone");
        QTest::newRow("over the limit") << 150.0 << 100.0 << "error"
                                        << "2 venda(s) pendente(s)" << Tone::Danger;
        QTest::newRow("owing") << 50.0 << 100.0 << "warning"
                               << "2 venda(s) pendente(s)" << Tone::Warning;
        QTest::newRow("up to date") << 0.0 << 100.0 << "check_circle"
                                    << "" << Tone::Success;
    }
    // pendingSalesCount is 2 in every row, so the empty pending line of the up-to-date row shows
    // that the line follows the debt, not the count. With no customer loaded the look is
    // "CARREGANDO..." with check_circle.
    void creditStatus() {
        QFETCH(double, debt);
        QFETCH(double, limit);
        QFETCH(QString, icon);
        QFETCH(QString, pendingLine);
        QFETCH(Tone, tone);
        Customer c;
        c.pendingDebt = Money::fromDouble(debt);
        c.creditLimit = Money::fromDouble(limit);
        c.pendingSalesCount = 2;
        QCOMPARE(creditStatusLook(c).icon, icon);
        QCOMPARE(creditStatusLook(c).pendingLine, pendingLine);
        QCOMPARE(creditStatusLook(c).tone, tone);
        QCOMPARE(creditStatusLook(std::nullopt).text, QStringLiteral("CARREGANDO..."));
        QCOMPARE(creditStatusLook(std::nullopt).icon, QStringLiteral("check_circle"));
    }
};
#endif

QTEST_GUILESS_MAIN(TestCreditAccountRules)
#include "tst_credit_account_rules.moc"
