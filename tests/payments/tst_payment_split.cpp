// How the payment sheet spreads a sale over its methods, and the cash
// dialog's arithmetic.
#include <QTest>

#include "models/payment_split.h"

using Amounts = QList<double>;

namespace {
// Reads each share's amount in the order shares() yields them, so every expected list below is
// written in the order the methods were ticked.
Amounts amountsOf(const PaymentSplit& split) {
    Amounts amounts;
    for (const auto& share : split.shares()) amounts.append(share.second.toDouble());
    return amounts;
}
// Rounds to the nearest whole cent, so doubles that differ only by binary noise count as equal.
// For example, 37.33 * 100 lands just under 3733 and still rounds to 3733.
qint64 cents(double x) {
    return qRound64(x * 100);
}
// Shares compared to the cent.
bool sameCents(const Amounts& a, const Amounts& b) {
    // A missing or extra share fails at once, before any amount is compared.
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (cents(a[i]) != cents(b[i])) return false;
    return true;
}
// The sheet's methods by their labels, so that rows read as the seller sees them.
PaymentMethod method(const QString& label) {
    // Looks the label up among the sheet's four methods. Data rows can then name methods by the
    // same text that payment_method::label gives the seller.
    for (const PaymentMethod m :
         {PaymentMethod::Cash, PaymentMethod::Card, PaymentMethod::Pix, PaymentMethod::MercadoPago})
        if (payment_method::label(m) == label) return m;
    // An unknown label aborts the whole run. The return after it is never reached.
    qFatal("not a method of the payment sheet: %s", qPrintable(label));
    return PaymentMethod::Other;
}
// Turns methods back into labels, so chosen() can be compared directly with a row's list of
// labels.
QStringList labels(const QList<PaymentMethod>& methods) {
    QStringList out;
    for (const PaymentMethod m : methods) out.append(payment_method::label(m));
    return out;
}
// Prints each share to four decimals for QVERIFY2's failure text, so a stray fraction of a cent
// stays visible.
QByteArray show(const Amounts& a) {
    QStringList parts;
    for (double x : a) parts.append(QString::number(x, 'f', 4));
    return parts.join(QStringLiteral(", ")).toUtf8();
}
}  // namespace

// Drives PaymentSplit through ticking methods, typing amounts and quick modes, and CashAmount
// through typed cash. Amounts are checked in cents throughout.
class TestPaymentSplit : public QObject {
    Q_OBJECT

private slots:
    // Together the rows pin one rule. Every share but the last is the per-method average rounded
    // to a five, and the last takes the rest. When the last share differs from the others by more
    // than 5, the spread falls back to cents. For example, 100/3 is 33.33, which rounds to 35,
    // giving 35, 35, 30 with a difference of 5. But 26/4 is 6.5, which rounds to 5, giving 5, 5,
    // 5, 11 with a difference of 6, so the shares become 6.5 each.
    void equalDistribution_data() {
        QTest::addColumn<double>("total");
        QTest::addColumn<QStringList>("methods");
        QTest::addColumn<Amounts>("expected");
        const QStringList two{"Dinheiro", "Cartão"};
        const QStringList three{"Dinheiro", "Cartão", "PIX"};
        QTest::newRow("one method carries the whole amount")
            << 87.5 << QStringList{"PIX"} << Amounts{87.5};
        QTest::newRow("100 over three in fives") << 100.0 << three << Amounts{35, 35, 30};
        QTest::newRow("87.50 over two") << 87.5 << two << Amounts{45, 42.5};
        // 3/2 is 1.5, which rounds to 0, so the first share is 0 and the last share carries all
        // 3.00.
        QTest::newRow("3.00 over two: the first gets nothing") << 3.0 << two << Amounts{0, 3};
        // Exact thirds would be 37.333...: whole cents, the last share takes the rest.
        QTest::newRow("112 over three in cents") << 112.0 << three << Amounts{37.33, 37.33, 37.34};
        // 20/3 is about 6.67, which rounds to 5. The last share is then 10, exactly 5 more than
        // the others, so the fives stay.
        QTest::newRow("difference of exactly 5 keeps the fives")
            << 20.0 << three << Amounts{5, 5, 10};
        QTest::newRow("difference above 5 falls back to cents")
            << 26.0 << QStringList{"Dinheiro", "Cartão", "PIX", "Mercado Pago"}
            << Amounts{6.5, 6.5, 6.5, 6.5};
        // 10.01/3 is about 3.34, which rounds to 5. The last share gets 0.01, which is less than 5
        // away from the others, so the fives stay.
        QTest::newRow("fives within 5 of the total, the last takes the cents")
            << 10.01 << three << Amounts{5, 5, 0.01};
    }
    // Ticks the row's methods in order, then checks the shares, the chosen order, and that
    // isMultiple holds exactly when more than one method was ticked.
    void equalDistribution() {
        QFETCH(double, total);
        QFETCH(QStringList, methods);
        QFETCH(Amounts, expected);
        PaymentSplit split(Money::fromDouble(total));
        for (const QString& m : methods) split.toggle(method(m));
        QVERIFY2(sameCents(amountsOf(split), expected), show(amountsOf(split)));
        QCOMPARE(labels(split.chosen()), methods);
        QCOMPARE(split.isMultiple(), methods.size() > 1);
        // Whatever the spread, the shares are whole cents adding up to the sale.
        qint64 sum = 0;
        for (double a : amountsOf(split)) {
            // Each share must already be a whole number of cents, not merely something that rounds
            // to one.
            QCOMPARE(double(cents(a)) / 100, a);
            sum += cents(a);
        }
        // The sum is taken in integer cents, so adding doubles cannot drift away from the sale
        // total.
        QCOMPARE(sum, cents(total));
    }

    // Worked cases. 37/5 is 7.4, which rounds to 35. 37.5/5 is 7.5, and a half goes up, to 40.
    // 1.5/5 is 0.3, which rounds to 0. -2.5/5 is -0.5, and a half goes away from zero, to -5.
    void roundToNearestFive_data() {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("expected");
        QTest::newRow("below half") << 37.0 << 35.0;
        QTest::newRow("half goes up") << 37.5 << 40.0;
        QTest::newRow("zero") << 1.5 << 0.0;
        QTest::newRow("negative half away from zero") << -2.5 << -5.0;
    }
    void roundToNearestFive() {
        QFETCH(double, x);
        QFETCH(double, expected);
        QCOMPARE(PaymentSplit::roundToNearestFive(x), expected);
    }

    // chosen() keeps the order of ticking. Unticking a method and ticking it again moves it to the
    // end, so PIX then Dinheiro becomes Dinheiro then PIX.
    void chooseOrderAndModes() {
        PaymentSplit split(Money::fromCents(5000));
        split.toggle(PaymentMethod::Pix);
        split.toggle(PaymentMethod::Cash);
        QCOMPARE(labels(split.chosen()), (QStringList{"PIX", "Dinheiro"}));
        split.toggle(PaymentMethod::Pix);
        QVERIFY(!split.isMultiple());
        // A lone method carries the whole 5000 cents, which is 50.00.
        QCOMPARE(split.amountOf(PaymentMethod::Cash).toDouble(), 50.0);
        split.toggle(PaymentMethod::Pix);
        QCOMPARE(labels(split.chosen()), (QStringList{"Dinheiro", "PIX"}));

        // "Pagar com múltiplas formas", then one method: the split waits for
        // a second one (a lone method in it cannot be confirmed).
        PaymentSplit multiple(Money::fromCents(5000));
        // Entering multiple mode with nothing ticked leaves the full 50.00 remaining and nothing
        // to confirm.
        multiple.startMultiple();
        QVERIFY(multiple.isMultiple());
        QVERIFY(!multiple.canConfirm());
        QCOMPARE(multiple.remaining().toDouble(), 50.0);
        // In multiple mode the first method already shows the full amount, but the split stays
        // open and unconfirmable until a second method is ticked.
        multiple.toggle(PaymentMethod::Card);
        QVERIFY(multiple.isMultiple());
        QVERIFY(multiple.awaitsSecondMethod());
        QVERIFY(!multiple.canConfirm());
        QCOMPARE(multiple.amountOf(PaymentMethod::Card).toDouble(), 50.0);
        multiple.toggle(PaymentMethod::Pix);
        QVERIFY(!multiple.awaitsSecondMethod());
        QVERIFY(multiple.canConfirm());
        // Once made, the split follows the choices: one method left pays it all.
        multiple.toggle(PaymentMethod::Pix);
        QVERIFY(!multiple.isMultiple());
        QVERIFY(multiple.canConfirm());
        // With the last method unticked nothing is chosen, so the split can no longer be
        // confirmed.
        multiple.toggle(PaymentMethod::Card);
        QVERIFY(!multiple.isMultiple());
        QVERIFY(!multiple.canConfirm());

        // Left before a second method: the one chosen pays everything.
        PaymentSplit left(Money::fromCents(5000));
        left.startMultiple();
        left.toggle(PaymentMethod::Cash);
        // Leaving multiple mode with one method ticked turns it into a plain single payment that
        // can be confirmed.
        left.leaveMultiple();
        QVERIFY(!left.isMultiple());
        QVERIFY(left.canConfirm());
        QCOMPARE(left.amountOf(PaymentMethod::Cash).toDouble(), 50.0);
        // Un-choosing the only method leaves the split too.
        PaymentSplit none(Money::fromCents(5000));
        none.startMultiple();
        none.toggle(PaymentMethod::Cash);
        // Ticking the same method twice unticks it, which also drops multiple mode.
        none.toggle(PaymentMethod::Cash);
        QVERIFY(!none.isMultiple());
    }

    // Each edit types text into one method's field, in row order. The remaining fields are
    // recomputed after each edit, and canConfirm is read after the last one.
    void typedAmounts_data() {
        QTest::addColumn<double>("total");
        QTest::addColumn<QStringList>("methods");
        QTest::addColumn<QStringList>("edits");  // "method=text", in order
        QTest::addColumn<Amounts>("expected");
        QTest::addColumn<bool>("canConfirm");
        const QStringList two{"Dinheiro", "Cartão"};
        const QStringList three{"Dinheiro", "Cartão", "PIX"};
        QTest::newRow("rest to the other")
            << 100.0 << two << QStringList{"Dinheiro=30"} << Amounts{30, 70} << true;
        // A typed share equal to the total leaves the other share at 0, and a zero share blocks
        // confirming.
        QTest::newRow("whole total leaves zero")
            << 100.0 << two << QStringList{"Dinheiro=100"} << Amounts{100, 0} << false;
        // An amount above the total is kept as typed. The other share drops to 0 and the split
        // cannot be confirmed.
        QTest::newRow("more than the total")
            << 100.0 << two << QStringList{"Cartão=120"} << Amounts{0, 120} << false;
        QTest::newRow("empty reads as zero")
            << 100.0 << two << QStringList{"Dinheiro="} << Amounts{0, 100} << false;
        QTest::newRow("comma reads as point")
            << 100.0 << two << QStringList{"Dinheiro=12,5"} << Amounts{12.5, 87.5} << true;
        QTest::newRow("three: both others rewritten")
            << 100.0 << three << QStringList{"Dinheiro=40"} << Amounts{40, 30, 30} << true;
        // The second edit spreads the 50 left after Cartão over the other two methods, so the 40
        // typed into Dinheiro becomes 25.
        QTest::newRow("three: a second edit rewrites the first")
            << 100.0 << three << QStringList{"Dinheiro=40", "Cartão=50"} << Amounts{25, 50, 25}
            << true;
        // The 99.99 left for two shares becomes 50.00 and 49.99, both whole cents.
        QTest::newRow("rest in cents")
            << 100.0 << three << QStringList{"PIX=0.01"} << Amounts{50, 49.99, 0.01} << true;
    }
    void typedAmounts() {
        QFETCH(double, total);
        QFETCH(QStringList, methods);
        QFETCH(QStringList, edits);
        QFETCH(Amounts, expected);
        QFETCH(bool, canConfirm);
        PaymentSplit split(Money::fromDouble(total));
        for (const QString& m : methods) split.toggle(method(m));
        for (const QString& edit : edits)
            split.updateAmount(method(edit.section('=', 0, 0)), edit.section('=', 1));
        QVERIFY2(sameCents(amountsOf(split), expected), show(amountsOf(split)));
        QCOMPARE(split.canConfirm(), canConfirm);
    }

    // Unticking a method discards the typed 80 and spreads the total evenly again, giving 50 and
    // 50.
    void untickingSpreadsAgain() {
        PaymentSplit split(Money::fromCents(10000));
        for (const PaymentMethod m : {PaymentMethod::Cash, PaymentMethod::Card, PaymentMethod::Pix})
            split.toggle(m);
        split.updateAmount(PaymentMethod::Cash, "80");
        split.toggle(PaymentMethod::Pix);
        QVERIFY(sameCents(amountsOf(split), Amounts{50, 50}));
    }

    // Worked expectations. With round_values, 87.50 becomes 40 plus the 47.50 rest, and 95 becomes
    // 50 plus 45. With half_half, each share gets exactly half (43.75), not a five. With equal,
    // the shares match the automatic spread, 45 and 42.50.
    void quickDistributions_data() {
        QTest::addColumn<double>("total");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<Amounts>("expected");
        QTest::newRow("round values 87.50") << 87.5 << "round_values" << Amounts{40, 47.5};
        QTest::newRow("round values 95") << 95.0 << "round_values" << Amounts{50, 45};
        QTest::newRow("half each") << 87.5 << "half_half" << Amounts{43.75, 43.75};
        QTest::newRow("equal") << 87.5 << "equal" << Amounts{45, 42.5};
    }
    void quickDistributions() {
        QFETCH(double, total);
        QFETCH(QString, mode);
        QFETCH(Amounts, expected);
        PaymentSplit split(Money::fromDouble(total));
        split.toggle(PaymentMethod::Cash);
        split.toggle(PaymentMethod::Pix);
        // A typed 1 comes first, so each mode must overwrite a typed amount, not just an automatic
        // spread.
        split.updateAmount(PaymentMethod::Cash, "1");
        split.quickDistribute(mode);
        QVERIFY2(sameCents(amountsOf(split), expected), show(amountsOf(split)));

        // The two-method modes do nothing with three methods.
        split.toggle(PaymentMethod::Card);
        const Amounts before = amountsOf(split);
        // The equal mode is not checked with three methods here.
        if (mode != QLatin1String("equal")) {
            split.quickDistribute(mode);
            QCOMPARE(amountsOf(split), before);
        }
    }

    // change is the cash paid minus the amount due, and missing is the amount due minus the cash
    // paid. Each is 0 on the other side, and exact holds only when the two match to the cent.
    void cash_data() {
        QTest::addColumn<double>("due");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("canConfirm");
        QTest::addColumn<double>("change");
        QTest::addColumn<double>("missing");
        QTest::addColumn<bool>("exact");
        QTest::newRow("change") << 42.5 << "50" << true << 7.5 << 0.0 << false;
        QTest::newRow("exact") << 42.5 << "42.50" << true << 0.0 << 0.0 << true;
        QTest::newRow("short") << 42.5 << "40" << false << 0.0 << 2.5 << false;
        QTest::newRow("empty") << 42.5 << "" << false << 0.0 << 0.0 << false;
        QTest::newRow("a cent of change") << 37.33 << "37.34" << true << 0.01 << 0.0 << false;
        QTest::newRow("a cent short") << 37.34 << "37.33" << false << 0.0 << 0.01 << false;
        // The double 0.1 + 0.2 is not exactly 0.3, yet the cash must still count as exact and owe
        // no change.
        QTest::newRow("floating sums meet exactly")
            << 0.1 + 0.2 << "0.3" << true << 0.0 << 0.0 << true;
    }
    void cash() {
        QFETCH(double, due);
        QFETCH(QString, typed);
        QFETCH(bool, canConfirm);
        QFETCH(double, change);
        QFETCH(double, missing);
        QFETCH(bool, exact);
        // Starts with an amount due and no cash paid. setText then parses the typed cash.
        CashAmount cash{Money::fromDouble(due), {}};
        cash.setText(typed);
        // An empty text leaves paid unset. Change and missing then both read 0, and the cash
        // cannot be confirmed.
        QCOMPARE(cash.paid.has_value(), !typed.isEmpty());
        QCOMPARE(cash.canConfirm(), canConfirm);
        QCOMPARE(cash.change().toDouble(), change);
        QCOMPARE(cash.missing().toDouble(), missing);
        QCOMPARE(cash.isExact(), exact);
    }
};

QTEST_GUILESS_MAIN(TestPaymentSplit)
#include "tst_payment_split.moc"
