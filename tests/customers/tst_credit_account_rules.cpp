// The customer credit account's rules without a window: usage texts, the pay
// button, typed amounts, payment reports and the check of a payment whose
// answer was lost.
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

OrderedJson parsed(const QByteArray& json) {
    QString error;
    OrderedJson value = OrderedJson::parse(json, &error);
    if (!error.isEmpty()) qFatal("bad fixture json: %s", qPrintable(error));
    return value;
}

constexpr int kOnlyOne = 1'000'000;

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
    void usageTexts_data();
    void usageTexts();
    void payButtonLabels_data();
    void payButtonLabels();
    void typedAmounts_data();
    void typedAmounts();
    void limitPrefills();
    void paymentReports_data();
    void paymentReports();
    void debtPaymentChecks_data();
    void debtPaymentChecks();
    void nothingMovedIsFinalOnlyPastTheGrace_data();
    void nothingMovedIsFinalOnlyPastTheGrace();
    void paymentShownTwice_data();
    void paymentShownTwice();
    void overdueTexts();
    void creditStatus_data();
    void creditStatus();
};
#else
class TestCreditAccountRules : public QObject {
    Q_OBJECT

private slots:
    void usageTexts_data() {
        QTest::addColumn<double>("used");
        QTest::addColumn<double>("limit");
        QTest::addColumn<double>("fill");
        QTest::addColumn<QString>("text");
        QTest::newRow("no limit: empty bar, 0.0")
            << 50.0 << 0.0 << 0.0 << "0.0% do limite utilizado";
        QTest::newRow("negative limit") << 50.0 << -10.0 << 0.0 << "0.0% do limite utilizado";
        QTest::newRow("nothing used") << 0.0 << 100.0 << 0.0 << "0.0% do limite utilizado";
        QTest::newRow("one decimal, point")
            << 45.3 << 100.0 << 0.453 << "45.3% do limite utilizado";
        QTest::newRow("at the limit") << 100.0 << 100.0 << 1.0 << "100.0% do limite utilizado";
        QTest::newRow("over: full bar, no upper bound")
            << 150.0 << 100.0 << 1.0 << "150.0% do limite utilizado";
        QTest::newRow("not a number") << qQNaN() << 100.0 << 0.0 << "0.0% do limite utilizado";
    }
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
    void typedAmounts() {
        QFETCH(QString, text);
        QFETCH(bool, reads);
        QFETCH(double, value);
        const std::optional<double> read = readTypedAmount(text);
        QCOMPARE(read.has_value(), reads);
        if (reads) QCOMPARE(*read, value);
    }

    void limitPrefills() {
        QCOMPARE(limitPrefill(std::nullopt), QStringLiteral("0.00"));
        Customer c;
        c.creditLimit = Money::fromCents(75000);
        QCOMPARE(limitPrefill(c), QStringLiteral("750.00"));
        c.creditLimit = Money();
        QCOMPARE(limitPrefill(c), QStringLiteral("0.00"));
    }

    void paymentReports_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<double>("sent");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("chips");
        QTest::newRow("left over: three lines with the amount sent")
            << QByteArray(
                   R"({"processed_sales":[{"status":"completed"},{"status":"completed"}],"remaining_payment":25.5})")
            << 145.5 << true
            << QStringList{"Valor: R$ 145,50", "Restante: R$ 25,50", "2 venda(s) processada(s)"}
            << QStringList{};
        QTest::newRow("two paid off")
            << QByteArray(
                   R"({"processed_sales":[{"status":"completed"},{"status":"completed"}],"remaining_payment":0})")
            << 10.0 << true << QStringList{} << QStringList{"✓ 2 quitadas"};
        QTest::newRow("one of each")
            << QByteArray(
                   R"({"processed_sales":[{"status":"completed"},{"status":"pending"}],"remaining_payment":0})")
            << 10.0 << true << QStringList{} << QStringList{"✓ 1 quitada", "◐ 1 parcial"};
        QTest::newRow("none paid off")
            << QByteArray(
                   R"({"processed_sales":[{"status":"pending"},{"status":"partial"},{}],"remaining_payment":0})")
            << 10.0 << true << QStringList{} << QStringList{"✓ 0 quitadas", "◐ 3 parciais"};
        QTest::newRow("no processed list: unreadable")
            << QByteArray(R"({"remaining_payment":0})") << 10.0 << false << QStringList{}
            << QStringList{};
        QTest::newRow("remaining as text: unreadable")
            << QByteArray(R"({"processed_sales":[],"remaining_payment":"0"})") << 10.0 << false
            << QStringList{} << QStringList{};
    }
    void paymentReports() {
        QFETCH(QByteArray, data);
        QFETCH(double, sent);
        QFETCH(bool, readable);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, chips);
        const OrderedJson reply = parsed(data);
        DebtPaymentResult result;
        if (const OrderedJson* p = reply.find(u"processed_sales")) result.processedSales = *p;
        if (const OrderedJson* r = reply.find(u"remaining_payment")) result.remainingPayment = *r;
        const PaymentReport report = paymentReport(result, Money::fromDouble(sent));
        QCOMPARE(report.readable, readable);
        QCOMPARE(report.lines, lines);
        QCOMPARE(report.chips, chips);
    }

    // A payment whose answer was lost, judged by the open sales read after
    // it: only the sales it was sent for count, in cents.
    void debtPaymentChecks_data() {
        using Found = DebtPaymentCheck::Found;
        QTest::addColumn<double>("sent");
        QTest::addColumn<QList<PendingSale> >("now");
        QTest::addColumn<bool>("read");
        QTest::addColumn<int>("found");
        QTest::addColumn<QStringList>("report");  // lines, then chips
        const QList<PendingSale> same{pending(11, 70), pending(12, 50)};
        QTest::newRow("nothing moved")
            << 50.5 << same << true << int(Found::NotApplied) << QStringList{};
        QTest::newRow("part of the first sale")
            << 50.5 << QList<PendingSale>{pending(11, 19.5), pending(12, 50)} << true
            << int(Found::Applied) << QStringList{"✓ 0 quitadas", "◐ 1 parcial"};
        QTest::newRow("the first paid off, the second in part")
            << 90.1 << QList<PendingSale>{pending(12, 29.9)} << true << int(Found::Applied)
            << QStringList{"✓ 1 quitada", "◐ 1 parcial"};
        QTest::newRow("more than owed: all paid off, the rest left over")
            << 200.0 << QList<PendingSale>{pending(13, 30)} << true << int(Found::Applied)
            << QStringList{"Valor: R$ 200,00", "Restante: R$ 80,00", "2 venda(s) processada(s)"};
        QTest::newRow("a cent short of the amount")
            << 50.5 << QList<PendingSale>{pending(11, 19.51), pending(12, 50)} << true
            << int(Found::Unclear) << QStringList{};
        QTest::newRow("twice the amount")
            << 20.0 << QList<PendingSale>{pending(11, 30), pending(12, 50)} << true
            << int(Found::Unclear) << QStringList{};
        QTest::newRow("not read") << 50.5 << QList<PendingSale>{} << false << int(Found::Unread)
                                  << QStringList{};
    }
    void debtPaymentChecks() {
        QFETCH(double, sent);
        QFETCH(QList<PendingSale>, now);
        QFETCH(bool, read);
        QFETCH(int, found);
        QFETCH(QStringList, report);
        const UnconfirmedDebtPayment payment{{pending(11, 70), pending(12, 50)},
                                             Money::fromDouble(sent)};
        const DebtPaymentCheck check =
            checkDebtPayment(payment, read ? std::optional(now) : std::nullopt);
        QCOMPARE(int(check.found), found);
        QCOMPARE(check.report.lines + check.report.chips, report);
    }

    void nothingMovedIsFinalOnlyPastTheGrace_data() {
        using Found = DebtPaymentCheck::Found;
        QTest::addColumn<qint64>("sentMsAgo");  // -1: unknown
        QTest::addColumn<bool>("readTimeKnown");
        QTest::addColumn<int>("found");
        const qint64 grace = kLatePaymentGrace.count();
        QTest::newRow("read at once") << qint64(0) << true << int(Found::NotYetSeen);
        QTest::newRow("a millisecond inside the grace")
            << grace - 1 << true << int(Found::NotYetSeen);
        QTest::newRow("at the grace") << grace << true << int(Found::NotApplied);
        QTest::newRow("sent at an unknown time") << qint64(-1) << true << int(Found::NotApplied);
        QTest::newRow("read at an unknown time") << qint64(0) << false << int(Found::NotApplied);
    }
    // A read that shows the debt unchanged says "not recorded" only once the
    // payment can no longer be on its way.
    void nothingMovedIsFinalOnlyPastTheGrace() {
        QFETCH(qint64, sentMsAgo);
        QFETCH(bool, readTimeKnown);
        QFETCH(int, found);
        const QDateTime readAt = QDateTime::fromString("2026-03-05T12:00:00Z", Qt::ISODate);
        const QList<PendingSale> held{pending(11, 70), pending(12, 50)};
        UnconfirmedDebtPayment payment{held, Money::fromCents(5050)};
        if (sentMsAgo >= 0) payment.sentAt = readAt.addMSecs(-sentMsAgo);
        const DebtPaymentCheck check =
            checkDebtPayment(payment, held, readTimeKnown ? readAt : QDateTime());
        QCOMPARE(int(check.found), found);
        QCOMPARE(kLatePaymentGrace, std::chrono::milliseconds(std::chrono::minutes(3)));
    }

    // A payment answered at once, then read in the purchase history: two
    // payments of the same share, method and notes within the request
    // window on a sale it paid are told (nothing is undone); any difference,
    // or time apart, is two payments.
    void paymentShownTwice_data() {
        QTest::addColumn<int>("secondsApart");  // kOnlyOne: one payment only
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("notes");
        QTest::addColumn<bool>("told");
        QTest::newRow("same second") << 0 << 30.37 << "dinheiro"
                                     << "" << true;
        QTest::newRow("the copy paid what was left") << 0 << 8.06 << "dinheiro"
                                                     << "" << true;
        QTest::newRow("within the window") << 179 << 30.37 << "dinheiro"
                                           << "" << true;
        QTest::newRow("earlier, within the window") << -179 << 30.37 << "dinheiro"
                                                    << "" << true;
        QTest::newRow("past the window") << 181 << 30.37 << "dinheiro"
                                         << "" << false;
        QTest::newRow("other notes") << 0 << 30.37 << "dinheiro"
                                     << "troco depois" << false;
        QTest::newRow("other method") << 0 << 30.37 << "pix"
                                      << "" << false;
        QTest::newRow("one payment only") << kOnlyOne << 30.37 << "dinheiro"
                                          << "" << false;
    }
    void paymentShownTwice() {
        QFETCH(int, secondsApart);
        QFETCH(double, amount);
        QFETCH(QString, method);
        QFETCH(QString, notes);
        QFETCH(bool, told);
        const DateTime at = DateTime::utc(2026, 12, 16, 10, 0, 0);
        Sale sale;
        sale.id = 5;
        sale.payments.append(Payment{.id = 41,
                                     .saleId = 5,
                                     .amount = Money::fromCents(3037),
                                     .paymentMethod = QStringLiteral("dinheiro"),
                                     .notes = std::nullopt,
                                     .createdAt = at});
        if (secondsApart != kOnlyOne)
            sale.payments.append(Payment{.id = 42,
                                         .saleId = 5,
                                         .amount = Money::fromDouble(amount),
                                         .paymentMethod = method,
                                         .notes = notes,
                                         .createdAt = at.addSeconds(secondsApart)});
        Sale other;
        other.id = 6;
        DebtPaymentResult result;
        result.processedSales = parsed(R"([{"sale_id":5,"amount_paid":30.37,"status":"pending"}])");
        const QString notice =
            paymentTwiceNotice(result, QStringLiteral("dinheiro"), QString(), {other, sale});
        QCOMPARE(notice.isEmpty(), !told);
        if (told)
            QCOMPARE(notice,
                     QStringLiteral("O pagamento pode ter sido registrado duas vezes pelo "
                                    "servidor: além deste pagamento, a venda #5 recebeu outro "
                                    "de %1 quase ao mesmo tempo. Nada foi apagado. Confira o "
                                    "histórico de compras; se o cliente pagou uma vez só, peça "
                                    "a quem administra o sistema que estorne a cópia.")
                         .arg(reaisText(amount)));
    }

    void overdueTexts() {
        QCOMPARE(overdueText(0), QString());
        QCOMPARE(overdueText(1), QStringLiteral("1 dia em atraso"));
        QCOMPARE(overdueText(2), QStringLiteral("2 dias em atraso"));
    }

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
