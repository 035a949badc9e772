/*
 * Fixes the money helpers: the double formatters in money and FinancialProvider, the reader for
 * typed amounts, and Money, a cent type with saturating arithmetic, rounding and a JSON round
 * trip. Most tests are data-driven, and their rows record the rounding cases that doubles get
 * wrong. An exact binary half cent rounds away from zero, while a decimal such as 2.675, stored
 * just below the half, rounds down. The ScalesMoney concept checks at compile time which factor
 * types Money accepts, and throughJson sends an amount through a JSON body's text and back.
 * Saturated values stick at Money::max or Money::min, whose cents are negatives of each other.
 */
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>
#include <cmath>
#include <limits>

#include "providers/financial_provider.h"
#include "utils/money.h"
#include "utils/ordered_json.h"

// Money must be a known meta-type to serve as a QTest column and be read with QFETCH.
Q_DECLARE_METATYPE(Money)

namespace {

// Holds when a Money can be multiplied by Factor on either side and scaled in place; it is used
// only in the static_asserts below.
template <typename Factor>
concept ScalesMoney = requires(Money amount, Factor factor) {
    amount* factor;
    factor* amount;
    amount *= factor;
};

// Up to R$ 2^46 (about R$ 70 trillion) a double's step stays under a cent,
// so the JSON number of every amount reads back as that amount.
constexpr qint64 kExactCents = (qint64(1) << 46) * 100;

// The amount as a body carries it, written as text and read back.
Money throughJson(Money amount) {
    // The amount passes through JSON text, not just an in-memory value, so the number's written
    // digits are what is tested.
    OrderedJson body = OrderedJson::object();
    body.insert(QStringLiteral("amount"), amount.toJson());
    return Money::fromJson(OrderedJson::parse(body.toJson()).value(u"amount"));
}

}  // namespace

// Money scales by whole numbers only: a fraction taken as a factor would be
// cut (R$ 12,90 times 2.75 gave R$ 25,80). Money::times rounds one instead.
static_assert(ScalesMoney<qint64> && ScalesMoney<int>);
// A double factor must not compile, so a fraction cannot quietly become a whole multiplier.
static_assert(!ScalesMoney<double> && !ScalesMoney<float>);

class TestMoney : public QObject {
    Q_OBJECT
private slots:
    // The comma formatters round the double as stored, not as its decimal spelling, with halves
    // away from zero, a comma and no grouping.
    void currencyText_data() {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 1000.0 << "R$ 1000,00";
        QTest::newRow("zero") << 0.0 << "R$ 0,00";
        QTest::newRow("one decimal") << 19.9 << "R$ 19,90";
        // 0.125 is exact in binary, so it is a true half and rounds up to 13 cents.
        QTest::newRow("exact half cent rounds up") << 0.125 << "R$ 0,13";
        QTest::newRow("exact half cent, odd cent") << 0.375 << "R$ 0,38";
        // 2.675 is stored slightly below 2.675, so it rounds down to 2,67; 1.005 does the same.
        QTest::newRow("stored just below the half") << 2.675 << "R$ 2,67";
        QTest::newRow("stored just below, 1.005") << 1.005 << "R$ 1,00";
        // 2.345 is stored slightly above, so it rounds up.
        QTest::newRow("stored just above the half") << 2.345 << "R$ 2,35";
        QTest::newRow("half cent stored above") << 0.005 << "R$ 0,01";
        QTest::newRow("negative") << -5.0 << "R$ -5,00";
        QTest::newRow("minus one half") << -0.5 << "R$ -0,50";
        // Halves round away from zero for negatives too: -0.125 gives -0,13.
        QTest::newRow("negative exact half away from zero") << -0.125 << "R$ -0,13";
        QTest::newRow("negative just below the half") << -2.675 << "R$ -2,67";
        QTest::newRow("a million, no grouping") << 1e6 << "R$ 1000000,00";
        // This is 2^50 - 1 plus 1/8, exact in a double because the step there is 1/8, so it still
        // rounds as a true half.
        QTest::newRow("big exact half") << 1125899906842623.125 << "R$ 1125899906842623,13";
        // 1e20 reais is far beyond 64-bit cents, yet all its digits print, so this path is not
        // bounded by Money's range.
        QTest::newRow("very big") << 1e20 << "R$ 100000000000000000000,00";
        // An amount that rounds to zero prints without a minus sign, and so does -0.0.
        QTest::newRow("negative rounding to zero") << -0.001 << "R$ 0,00";
        QTest::newRow("negative zero") << -0.0 << "R$ 0,00";
        // The smallest subnormal double rounds to zero.
        QTest::newRow("tiny") << std::numeric_limits<double>::denorm_min() << "R$ 0,00";
    }
    void currencyText() {
        QFETCH(double, amount);
        QFETCH(QString, text);
        // The three double formatters must agree on every row.
        QCOMPARE(money::formatCurrency(amount), text);
        QCOMPARE(money::formatGuarded(amount), text);
        QCOMPARE(FinancialProvider::formatCurrency(amount), text);
        // The stock section's form: same digits, a point and no prefix.
        QString decimal = text.mid(3);
        decimal.replace(u',', u'.');
        QCOMPARE(money::formatDecimal(amount, u'.'), decimal);
    }

    void nonFiniteAmountsShowZero_data() {
        QTest::addColumn<double>("amount");
        QTest::newRow("nan") << qQNaN();
        QTest::newRow("infinity") << qInf();
        QTest::newRow("minus infinity") << -qInf();
    }
    void nonFiniteAmountsShowZero() {
        QFETCH(double, amount);
        // NaN and the infinities show as zero in all three forms.
        QCOMPARE(money::formatGuarded(amount), QString("R$ 0,00"));
        QCOMPARE(money::formatCurrency(amount), QString("R$ 0,00"));
        QCOMPARE(money::formatDecimal(amount), QString("0.00"));
    }

    // The sale screens' text: a point, the prefix, the minus after it. What
    // Money holds shows as Money shows it; a larger finite number keeps its
    // digits, as it always did; no number is never shown as R$ 0.00.
    void pointText_data() {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("held");
        QTest::newRow("zero") << 0.0 << "R$ 0.00" << true;
        QTest::newRow("negative") << -10.0 << "R$ -10.00" << true;
        QTest::newRow("negative rounding to zero") << -0.001 << "R$ 0.00" << true;
        QTest::newRow("exact half cent") << 0.125 << "R$ 0.13" << true;
        QTest::newRow("stored just below the half") << 2.675 << "R$ 2.67" << true;
        // 999999999999999.875 is the largest amount in the table that Money holds; it rounds half
        // away to .88.
        QTest::newRow("largest held") << 999999999999999.875 << "R$ 999999999999999.88" << true;
        // From 10^15 on, tryFromDouble gives no value, yet formatPoint still prints the digits.
        QTest::newRow("10^15") << 1e15 << "R$ 1000000000000000.00" << false;
        QTest::newRow("-10^15") << -1e15 << "R$ -1000000000000000.00" << false;
        // A non-finite amount shows a dash here, unlike the comma formatters, which show zero.
        QTest::newRow("NaN") << qQNaN() << "R$ —" << false;
        QTest::newRow("infinity") << qInf() << "R$ —" << false;
        QTest::newRow("minus infinity") << -qInf() << "R$ —" << false;
    }
    void pointText() {
        QFETCH(double, amount);
        QFETCH(QString, text);
        QFETCH(bool, held);
        QCOMPARE(money::formatPoint(amount), text);
        // tryFromDouble must match fromDouble whenever it gives a value, and Money's own
        // formatPoint must match the double one.
        const std::optional<Money> cents = Money::tryFromDouble(amount);
        QCOMPARE(cents.has_value(), held);
        if (cents) {
            QCOMPARE(*cents, Money::fromDouble(amount));
            QCOMPARE(cents->formatPoint(), text);
        }
        // Every finite number reads as the sale screens have always shown it.
        if (std::isfinite(amount))
            QCOMPARE(QStringLiteral("R$ ") + money::formatDecimal(amount), text);
    }

    void currencyOfJsonValues_data() {
        QTest::addColumn<OrderedJson>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("warning");
        // Only the start of each warning is given, since the regex below anchors just the
        // beginning of the message.
        const QString badText = "ERRO AO CONVERTER STRING PARA DOUBLE";
        const QString badType = "TIPO DESCONHECIDO PARA CONVERS";
        // Null, numbers and numeric text show as amounts, and text is read with surrounding blanks
        // and exponents allowed.
        QTest::newRow("null") << OrderedJson() << "R$ 0,00"
                              << "";
        QTest::newRow("integer") << OrderedJson(7) << "R$ 7,00"
                                 << "";
        QTest::newRow("real") << OrderedJson(12.5) << "R$ 12,50"
                              << "";
        QTest::newRow("numeric text") << OrderedJson("12.5") << "R$ 12,50"
                                      << "";
        QTest::newRow("text with blanks") << OrderedJson(" 3.5\n") << "R$ 3,50"
                                          << "";
        QTest::newRow("exponent text") << OrderedJson("1e3") << "R$ 1000,00"
                                       << "";
        QTest::newRow("negative half text") << OrderedJson("-0.125") << "R$ -0,13"
                                            << "";
        // NaN text reads as a number without a warning, but still shows as zero.
        QTest::newRow("NaN text") << OrderedJson("NaN") << "R$ 0,00"
                                  << "";
        // Text that is not a number, including a comma decimal or empty text, logs a conversion
        // warning and shows zero.
        QTest::newRow("not a number") << OrderedJson("abc") << "R$ 0,00" << badText;
        QTest::newRow("decimal comma") << OrderedJson("1,5") << "R$ 0,00" << badText;
        QTest::newRow("empty text") << OrderedJson("") << "R$ 0,00" << badText;
        // Booleans, arrays and objects log a different warning, about the type.
        QTest::newRow("true") << OrderedJson(true) << "R$ 0,00" << badType;
        QTest::newRow("list") << OrderedJson::array() << "R$ 0,00" << badType;
        QTest::newRow("object") << OrderedJson::object() << "R$ 0,00" << badType;
    }
    void currencyOfJsonValues() {
        QFETCH(OrderedJson, value);
        QFETCH(QString, text);
        QFETCH(QString, warning);
        if (!warning.isEmpty()) {
            // ignoreMessage makes the test fail unless that debug message is emitted, and keeps
            // the message out of the output.
            QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^⚠️ FINANCIAL: " + warning));
        }
        QCOMPARE(FinancialProvider::formatCurrencySafe(value), text);
    }

    // What a person types into an amount field: the cents it holds, or a
    // refusal (-1), or nothing yet (-2: empty or only a separator).
    void typedAmounts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("cents");
        QTest::newRow("comma decimals") << "20,00" << qint64(2000);
        QTest::newRow("one decimal") << "50,5" << qint64(5050);
        QTest::newRow("discount") << "10,50" << qint64(1050);
        QTest::newRow("price") << "19,90" << qint64(1990);
        QTest::newRow("dot decimals") << "19.90" << qint64(1990);
        QTest::newRow("dot, one decimal") << "10.5" << qint64(1050);
        // With a comma present, dots are grouping marks: 1.234,56 is 1234.56.
        QTest::newRow("grouping and comma") << "1.234,56" << qint64(123456);
        // A dot followed by exactly three digits and no comma is read as grouping, so 1.000 is a
        // thousand.
        QTest::newRow("grouping only") << "1.000" << qint64(100000);
        // 10.005 is grouping too, 10005 reais, since money takes at most two decimals.
        QTest::newRow("grouping, not three decimals") << "10.005" << qint64(1000500);
        QTest::newRow("two groups") << "1.234.567,89" << qint64(123456789);
        QTest::newRow("whole") << "400" << qint64(40000);
        QTest::newRow("spaces") << " 12,5 " << qint64(1250);
        // A separator with nothing before it is accepted: ,5 is 50 cents.
        QTest::newRow("leading separator") << ",5" << qint64(50);
        // A trailing separator is a number still being typed: "12," holds 1200 cents.
        QTest::newRow("being typed") << "12," << qint64(1200);
        // The ceiling is 10 million reais, 1'000'000'000 cents; one cent more is refused.
        QTest::newRow("ceiling") << "10.000.000,00" << qint64(1'000'000'000);
        QTest::newRow("a cent above the ceiling") << "10000000,01" << qint64(-1);
        QTest::newRow("three decimals") << "10,505" << qint64(-1);
        // Four digits after a dot can be neither grouping nor two decimals.
        QTest::newRow("four after a dot") << "1.2345" << qint64(-1);
        QTest::newRow("exponent") << "1e2" << qint64(-1);
        QTest::newRow("huge exponent") << "1e17" << qint64(-1);
        QTest::newRow("huge digits") << "100000000000000000" << qint64(-1);
        QTest::newRow("letters") << "abc" << qint64(-1);
        QTest::newRow("currency sign") << "R$ 5" << qint64(-1);
        QTest::newRow("negative") << "-5" << qint64(-1);
        QTest::newRow("two commas") << "1,2,3" << qint64(-1);
        // A comma before a dot mixes the two conventions and is refused.
        QTest::newRow("comma then dot") << "1,234.56" << qint64(-1);
        // Every group after a dot must have three digits.
        QTest::newRow("bad grouping") << "12.34.567" << qint64(-1);
        // Grouping allows at most three digits before the first dot, so 1234.567 is refused.
        QTest::newRow("four digits before a dot and three after") << "1234.567" << qint64(-1);
        QTest::newRow("empty") << "" << qint64(-2);
        QTest::newRow("only a comma") << "," << qint64(-2);
    }
    void typedAmounts() {
        QFETCH(QString, text);
        QFETCH(qint64, cents);
        const money::TypedAmount read = money::readTyped(text);
        const std::optional<qint64> held = money::typedCents(text);
        // -1 and -2 are only table markers: readTyped reports Refused for -1 and is ok() for -2,
        // while typedCents gives no value in both cases.
        if (cents == -1) {
            QCOMPARE(read.state, money::TypedAmount::State::Refused);
            QVERIFY(!held);
        } else if (cents == -2) {
            QVERIFY(read.ok());
            QVERIFY(!held);
        } else {
            QVERIFY(read.ok());
            QCOMPARE(held, std::optional<qint64>(cents));
        }
    }

    void weightsTakeThreeDecimals() {
        // The second argument sets the allowed decimals; with 3, units are thousandths, so 0,5 is
        // 500.
        QCOMPARE(money::readTyped(QStringLiteral("0,5"), 3).units, 500);
        QCOMPARE(money::readTyped(QStringLiteral("1,255"), 3).units, 1255);
        QCOMPARE(money::readTyped(QStringLiteral("1,2555"), 3).state,
                 money::TypedAmount::State::Refused);
        // After a leading zero a dot is never grouping.
        QCOMPARE(money::readTyped(QStringLiteral("0.125"), 3).units, 125);
        // With two decimals, 0.125 has three decimals and cannot be grouping after a leading zero,
        // so it is refused.
        QCOMPARE(money::readTyped(QStringLiteral("0.125"), 2).state,
                 money::TypedAmount::State::Refused);
        // 1.125 is still grouping when three decimals are allowed: 1125 whole units, 1125000
        // thousandths.
        QCOMPARE(money::readTyped(QStringLiteral("1.125"), 3).units, 1125000);
    }

    // The float traps of adding money in doubles, and the cent each amount shows as.
    void cents_data() {
        QTest::addColumn<double>("amount");
        QTest::addColumn<qint64>("cents");
        // Summed as doubles this is not exactly 19.24; toCents rounds it back to 1924.
        QTest::newRow("5,36 + 2 x 6,94") << 5.36 + 2 * 6.94 << qint64(1924);
        QTest::newRow("0,1 + 0,2") << 0.1 + 0.2 << qint64(30);
        // The double product falls just below 4.975, so it rounds down to 497.
        QTest::newRow("2,5 x 1,99 shows 4,97") << 2.5 * 1.99 << qint64(497);
        QTest::newRow("an exact half") << 0.125 << qint64(13);
        QTest::newRow("negative") << -4.5 << qint64(-450);
        // NaN and amounts too large, such as 1e17, give 0 cents.
        QTest::newRow("not a number") << qQNaN() << qint64(0);
        QTest::newRow("1e17") << 1e17 << qint64(0);
    }
    void cents() {
        QFETCH(double, amount);
        QFETCH(qint64, cents);
        QCOMPARE(money::toCents(amount), cents);
        // The cross-check is limited to finite amounts below 1e15, the range where toCents gives a
        // non-zero cent.
        if (std::isfinite(amount) && std::fabs(amount) < 1e15)
            QCOMPARE(money::formatDecimal(amount), money::formatDecimal(money::fromCents(cents)));
    }

    // The money type: what it reads from a reply, what sums and products of
    // it hold, its text and the JSON number it writes back. A saturated row
    // writes no JSON worth pinning (the empty column).
    void moneyType_data() {
        QTest::addColumn<Money>("amount");
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("json");
        const auto read = [](const OrderedJson& value) { return Money::fromJson(value); };
        // fromDouble rounds each operand to the cent before the sum, so the arithmetic is exact:
        // 536 + 2 × 694 = 1924.
        QTest::newRow("5,36 + 2 x 6,94") << Money::fromDouble(5.36) + 2 * Money::fromDouble(6.94)
                                         << qint64(1924) << "R$ 19,24" << QByteArray("19.24");
        QTest::newRow("5,36 + 2 x 6,94 read from a reply")
            << read(OrderedJson(5.36)) + read(OrderedJson("6.94")) * 2 << qint64(1924) << "R$ 19,24"
            << QByteArray("19.24");
        // Each reply value becomes 10 and 20 cents, so the sum is exactly 30, and it is written
        // back as 0.3.
        QTest::newRow("0,1 + 0,2") << read(OrderedJson(0.1)) + read(OrderedJson(0.2)) << qint64(30)
                                   << "R$ 0,30" << QByteArray("0.3");
        // 1234.567 rounds to 123457 cents when it is read, whether it comes as a number or as text
        // with blanks.
        QTest::newRow("1234.567 as a number") << read(OrderedJson(1234.567)) << qint64(123457)
                                              << "R$ 1234,57" << QByteArray("1234.57");
        QTest::newRow("1234.567 as text") << read(OrderedJson(" 1234.567 ")) << qint64(123457)
                                          << "R$ 1234,57" << QByteArray("1234.57");
        QTest::newRow("an exact half")
            << read(OrderedJson(0.125)) << qint64(13) << "R$ 0,13" << QByteArray("0.13");
        QTest::newRow("stored just below the half")
            << read(OrderedJson(2.675)) << qint64(267) << "R$ 2,67" << QByteArray("2.67");
        // A whole amount is written with a trailing .0.
        QTest::newRow("whole number")
            << read(OrderedJson(25)) << qint64(2500) << "R$ 25,00" << QByteArray("25.0");
        QTest::newRow("exponent text")
            << read(OrderedJson("1e3")) << qint64(100000) << "R$ 1000,00" << QByteArray("1000.0");
        QTest::newRow("negative") << read(OrderedJson(-4.5)) << qint64(-450) << "R$ -4,50"
                                  << QByteArray("-4.5");
        QTest::newRow("negative half away from zero")
            << read(OrderedJson("-0.125")) << qint64(-13) << "R$ -0,13" << QByteArray("-0.13");
        QTest::newRow("a cent below zero")
            << Money() - Money::fromCents(1) << qint64(-1) << "R$ -0,01" << QByteArray("-0.01");
        // 5000 - 2 × 1990 = 1020 cents.
        QTest::newRow("change owed") << Money::fromCents(5000) - read(OrderedJson(19.9)) * 2
                                     << qint64(1020) << "R$ 10,20" << QByteArray("10.2");
        QTest::newRow("a debt paid back") << -Money::fromCents(1990) + Money::fromCents(1990)
                                          << qint64(0) << "R$ 0,00" << QByteArray("0.0");
        QTest::newRow("a million, no grouping") << read(OrderedJson(1e6)) << qint64(100000000)
                                                << "R$ 1000000,00" << QByteArray("1000000.0");
        QTest::newRow("typed-money ceiling")
            << Money::fromCents(money::kMaxTypedCents) << money::kMaxTypedCents << "R$ 10000000,00"
            << QByteArray("10000000.0");
        QTest::newRow("typed-money ceiling read from a reply")
            << read(OrderedJson("10000000.00")) << money::kMaxTypedCents << "R$ 10000000,00"
            << QByteArray("10000000.0");
        // Null, a comma decimal, a boolean and NaN text all read as zero.
        QTest::newRow("null") << read(OrderedJson()) << qint64(0) << "R$ 0,00" << QByteArray("0.0");
        QTest::newRow("decimal comma")
            << read(OrderedJson("1,5")) << qint64(0) << "R$ 0,00" << QByteArray("0.0");
        QTest::newRow("true") << read(OrderedJson(true)) << qint64(0) << "R$ 0,00"
                              << QByteArray("0.0");
        QTest::newRow("NaN text") << read(OrderedJson("NaN")) << qint64(0) << "R$ 0,00"
                                  << QByteArray("0.0");
        // 1e17 is beyond what fromJson accepts; it reads as zero, not as a saturated value.
        QTest::newRow("beyond what a reply may hold")
            << read(OrderedJson(1e17)) << qint64(0) << "R$ 0,00" << QByteArray("0.0");
        // The text of Money::max: 9223372036854775807 cents, the largest qint64, is
        // 92233720368547758,07 reais.
        const QString top = QStringLiteral("92233720368547758,07");
        // Arithmetic past an edge sticks at that edge: max plus a cent stays max, and min minus a
        // cent stays min.
        QTest::newRow("a cent above the top stays there")
            << Money::max() + Money::fromCents(1) << Money::max().cents() << "R$ " + top
            << QByteArray();
        QTest::newRow("a cent below the bottom stays there")
            << Money::min() - Money::fromCents(1) << -Money::max().cents() << "R$ -" + top
            << QByteArray();
        QTest::newRow("the bottom minus the top")
            << Money::min() - Money::max() << Money::min().cents() << "R$ -" + top << QByteArray();
        // 10^9 × 2^40 is past 2^63, so the product saturates at the top.
        QTest::newRow("a product past the top")
            << Money::fromCents(money::kMaxTypedCents) * (qint64(1) << 40) << Money::max().cents()
            << "R$ " + top << QByteArray();
        QTest::newRow("a negative product past the bottom")
            << Money::fromCents(-2) * std::numeric_limits<qint64>::max() << Money::min().cents()
            << "R$ -" + top << QByteArray();
        // The lowest qint64 clamps to min, whose cents are -max, so negating min stays in range.
        QTest::newRow("the lowest 64-bit cents")
            << Money::fromCents(std::numeric_limits<qint64>::min()) << Money::min().cents()
            << "R$ -" + top << QByteArray();
    }
    void moneyType() {
        QFETCH(Money, amount);
        QFETCH(qint64, cents);
        QFETCH(QString, text);
        QFETCH(QByteArray, json);
        QCOMPARE(amount.cents(), cents);
        QCOMPARE(amount.format(), text);
        QCOMPARE(amount.formatDecimal(), text.mid(3).replace(u',', u'.'));
        if (json.isEmpty()) {
            // Saturated rows skip the JSON checks; they only require isSaturated to be set.
            QVERIFY(amount.isSaturated());
            return;
        }
        QCOMPARE(amount.toJson().toJson(), json);
        // What it writes reads back as itself, and shows as the double
        // formatter shows the same amount.
        QCOMPARE(Money::fromJson(amount.toJson()), amount);
        QCOMPARE(amount.format(), money::formatCurrency(amount.toDouble()));
    }

    void moneyOrderAndSigns() {
        const Money cent = Money::fromCents(1);
        QVERIFY(Money() < cent && -cent < Money());
        // 0.1 + 0.2 is not 0.3 as doubles, but both round to 30 cents.
        QVERIFY(Money::fromDouble(0.1 + 0.2) == Money::fromDouble(0.3));
        QVERIFY(Money::fromCents(1999) > Money::fromDouble(19.98));
        QVERIFY(Money::min() < -cent && cent < Money::max());
        // min and max are symmetric, so negating one gives the other exactly.
        QCOMPARE(-Money::min(), Money::max());
        QCOMPARE((-cent).abs(), cent);
        QVERIFY(Money().isZero() && cent.isPositive() && (-cent).isNegative());
        Money total;
        for (int i = 0; i < 3; ++i) total += Money::fromDouble(0.1);
        total -= cent;
        total *= 10;
        // Three times 10 cents, less 1, is 29 cents; times 10 is 290.
        QCOMPARE(total, Money::fromCents(290));
        QVERIFY(!total.isSaturated());
    }

    // A line's total: unit price times a quantity that may be a fraction,
    // counted as the cent the product shows as.
    void timesAQuantity_data() {
        QTest::addColumn<qint64>("unitCents");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<qint64>("totalCents");
        QTest::newRow("whole quantity") << qint64(694) << 2.0 << qint64(1388);
        // 1290 × 0.35 is 451.5 cents on paper, but the double product lies below the half, so it
        // gives 451.
        QTest::newRow("weighed, a half cent stored below") << qint64(1290) << 0.35 << qint64(451);
        // 99 × 2.5 is 247.5 on paper; the double product lies above the half, so it gives 248.
        QTest::newRow("a half cent stored above") << qint64(99) << 2.5 << qint64(248);
        // 25 × 0.5 is exactly 12.5 cents, which rounds away from zero to 13.
        QTest::newRow("exact half away from zero") << qint64(25) << 0.5 << qint64(13);
        QTest::newRow("three thirds") << qint64(10) << 3.0 << qint64(30);
        // 1290 × 2.75 = 3547.5 cents, rounded to 3548 rather than cut to 2 × 1290.
        QTest::newRow("a fraction is not cut") << qint64(1290) << 2.75 << qint64(3548);
        QTest::newRow("quantity zero") << qint64(999) << 0.0 << qint64(0);
        // A non-finite quantity gives zero.
        QTest::newRow("infinite quantity") << qint64(200) << qInf() << qint64(0);
        QTest::newRow("NaN quantity") << qint64(200) << qQNaN() << qint64(0);
        // 10^9 cents × 1e8 is 1e15 reais, where toCents gives zero; × 1e7 is 1e14 reais, 1e16
        // cents, which is held.
        QTest::newRow("beyond what a till holds") << money::kMaxTypedCents << 1e8 << qint64(0);
        QTest::newRow("just below that") << money::kMaxTypedCents << 1e7 << qint64(1e16);
    }
    void timesAQuantity() {
        QFETCH(qint64, unitCents);
        QFETCH(double, quantity);
        QFETCH(qint64, totalCents);
        const Money unit = Money::fromCents(unitCents);
        QCOMPARE(unit.times(quantity).cents(), totalCents);
        // The rule the cart has always applied to the doubles.
        QCOMPARE(unit.times(quantity).cents(), money::toCents(unit.toDouble() * quantity));
    }

    // Times a whole number, a negative one too (a return, a reversal): the
    // exact product, or past an edge the edge the sign of the product points
    // to, never the other one.
    void timesAWholeNumber_data() {
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<qint64>("factor");
        QTest::addColumn<qint64>("product");
        // lowest is one below Money::min's cents, so as a factor it drives products past either
        // edge.
        constexpr qint64 lowest = std::numeric_limits<qint64>::min();
        const qint64 top = Money::max().cents();
        const qint64 bottom = Money::min().cents();
        QTest::newRow("three returned") << qint64(1290) << qint64(-3) << qint64(-3870);
        QTest::newRow("a debt reversed twice") << qint64(-1290) << qint64(-2) << qint64(2580);
        QTest::newRow("a debt times three") << qint64(-1290) << qint64(3) << qint64(-3870);
        QTest::newRow("nothing times anything") << qint64(0) << lowest << qint64(0);
        // 1290 × (lowest / 1000) is far below min and clamps to the bottom; a negative price flips
        // it to the top.
        QTest::newRow("a price past the bottom") << qint64(1290) << lowest / 1000 << bottom;
        QTest::newRow("a debt past the top") << qint64(-1290) << lowest / 1000 << top;
        QTest::newRow("a debt past the bottom") << qint64(-1290) << top / 1000 << bottom;
        QTest::newRow("a price past the top") << qint64(1290) << top / 1000 << top;
        QTest::newRow("the top negated") << top << qint64(-1) << bottom;
        QTest::newRow("the bottom negated") << bottom << qint64(-1) << top;
        // bottom × -2 overflows with a positive sign, so it clamps to the top.
        QTest::newRow("the bottom doubled back") << bottom << qint64(-2) << top;
        // 1 × lowest is below min, so it clamps to the bottom; -1 × lowest would be 2^63, past the
        // top.
        QTest::newRow("a cent times the lowest factor") << qint64(1) << lowest << bottom;
        QTest::newRow("minus a cent times the lowest factor") << qint64(-1) << lowest << top;
    }
    void timesAWholeNumber() {
        QFETCH(qint64, cents);
        QFETCH(qint64, factor);
        QFETCH(qint64, product);
        const Money amount = Money::fromCents(cents);
        // Both operand orders and the in-place form must give the same product.
        QCOMPARE((amount * factor).cents(), product);
        QCOMPARE((factor * amount).cents(), product);
        Money scaled = amount;
        scaled *= factor;
        QCOMPARE(scaled.cents(), product);
    }

    // Large amounts go out as JSON numbers and come back to the cent: bands
    // around each power of ten and of two up to R$ 2^46, both signs, the
    // typed-money ceiling, and a spread in between.
    void largeAmountsRoundTripThroughJson() {
        QList<qint64> amounts;
        auto band = [&amounts](qint64 centre) {
            // Each band covers 129 values around its centre; only positive ones up to kExactCents
            // are kept, each with its negative.
            for (qint64 c = centre - 64; c <= centre + 64; ++c)
                if (c > 0 && c <= kExactCents) amounts << c << -c;
        };
        // Powers of ten start at 10^8 cents, one million reais; powers of two run from 2^27 to
        // 2^52.
        for (qint64 power = 100'000'000; power <= kExactCents; power *= 10) band(power);
        for (int bits = 27; bits <= 52; ++bits) band(qint64(1) << bits);
        band(kExactCents);
        band(money::kMaxTypedCents);
        // A fixed seed keeps the random spread the same on every run.
        QRandomGenerator random(20251216);
        for (int i = 0; i < 20000; ++i) {
            // bounded gives 0 to kExactCents - 1, and adding 1 shifts the range to 1 to
            // kExactCents.
            const qint64 c = qint64(random.bounded(quint64(kExactCents))) + 1;
            amounts << c << -c;
        }
        QStringList wrong;
        for (const qint64 c : std::as_const(amounts)) {
            const Money back = throughJson(Money::fromCents(c));
            // Only the first five mismatches are kept, to keep the failure message short.
            if (back.cents() != c && wrong.size() < 5)
                wrong << QStringLiteral("%1 -> %2").arg(c).arg(back.cents());
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral(", "))));
        // kExactCents - 1 cents is 70368744177663.99 reais, the largest amount in the range, and
        // every digit must survive.
        QCOMPARE(throughJson(Money::fromCents(kExactCents - 1)).formatDecimal(),
                 QStringLiteral("70368744177663.99"));
    }

    void typedTextIsWhatAFieldShows() {
        // typedText writes cents as a field shows them, with a comma and two decimals: 5 cents is
        // 0,05.
        QCOMPARE(money::typedText(40000), QStringLiteral("400,00"));
        QCOMPARE(money::typedText(5), QStringLiteral("0,05"));
        // typedCents reads typedText's output back to the same cents.
        QCOMPARE(money::typedCents(money::typedText(123456)), std::optional<qint64>(123456));
    }

    void safeToDoubleKeepsNumbers() {
        // Numbers come back unchanged, 2^53 included, and text is read as a double with its
        // infinities and NaN kept.
        QCOMPARE(FinancialProvider::_safeToDouble(OrderedJson(0.1)), 0.1);
        QCOMPARE(FinancialProvider::_safeToDouble(OrderedJson(qint64(1) << 53)),
                 9007199254740992.0);
        QCOMPARE(FinancialProvider::_safeToDouble(OrderedJson("-Infinity")), -qInf());
        // 1e400 overflows a double and becomes infinity.
        QCOMPARE(FinancialProvider::_safeToDouble(OrderedJson("1e400")), qInf());
        QVERIFY(qIsNaN(FinancialProvider::_safeToDouble(OrderedJson("NaN"))));
    }
};

// The money helpers need no GUI, so a GUI-less Qt Test main is enough.
QTEST_GUILESS_MAIN(TestMoney)
#include "tst_money.moc"
