#include <QRegularExpression>
#include <QTest>
#include <limits>

#include "providers/financial_provider.h"
#include "utils/money.h"
#include "utils/ordered_json.h"

class TestMoney : public QObject {
    Q_OBJECT
private slots:
    void currencyText_data() {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 1000.0 << "R$ 1000,00";
        QTest::newRow("zero") << 0.0 << "R$ 0,00";
        QTest::newRow("one decimal") << 19.9 << "R$ 19,90";
        QTest::newRow("exact half cent rounds up") << 0.125 << "R$ 0,13";
        QTest::newRow("exact half cent, odd cent") << 0.375 << "R$ 0,38";
        QTest::newRow("stored just below the half") << 2.675 << "R$ 2,67";
        QTest::newRow("stored just below, 1.005") << 1.005 << "R$ 1,00";
        QTest::newRow("stored just above the half") << 2.345 << "R$ 2,35";
        QTest::newRow("half cent stored above") << 0.005 << "R$ 0,01";
        QTest::newRow("negative") << -5.0 << "R$ -5,00";
        QTest::newRow("minus one half") << -0.5 << "R$ -0,50";
        QTest::newRow("negative exact half away from zero") << -0.125 << "R$ -0,13";
        QTest::newRow("negative just below the half") << -2.675 << "R$ -2,67";
        QTest::newRow("a million, no grouping") << 1e6 << "R$ 1000000,00";
        QTest::newRow("big exact half") << 1125899906842623.125 << "R$ 1125899906842623,13";
        QTest::newRow("very big") << 1e20 << "R$ 100000000000000000000,00";
        QTest::newRow("negative rounding to zero") << -0.001 << "R$ 0,00";
        QTest::newRow("negative zero") << -0.0 << "R$ 0,00";
        QTest::newRow("tiny") << std::numeric_limits<double>::denorm_min() << "R$ 0,00";
    }
    void currencyText() {
        QFETCH(double, amount);
        QFETCH(QString, text);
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
        QCOMPARE(money::formatGuarded(amount), QString("R$ 0,00"));
        QCOMPARE(money::formatCurrency(amount), QString("R$ 0,00"));
        QCOMPARE(money::formatDecimal(amount), QString("0.00"));
    }

    void currencyOfJsonValues_data() {
        QTest::addColumn<OrderedJson>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("warning");
        const QString badText = "ERRO AO CONVERTER STRING PARA DOUBLE";
        const QString badType = "TIPO DESCONHECIDO PARA CONVERS";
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
        QTest::newRow("NaN text") << OrderedJson("NaN") << "R$ 0,00"
                                  << "";
        QTest::newRow("not a number") << OrderedJson("abc") << "R$ 0,00" << badText;
        QTest::newRow("decimal comma") << OrderedJson("1,5") << "R$ 0,00" << badText;
        QTest::newRow("empty text") << OrderedJson("") << "R$ 0,00" << badText;
        QTest::newRow("true") << OrderedJson(true) << "R$ 0,00" << badType;
        QTest::newRow("list") << OrderedJson::array() << "R$ 0,00" << badType;
        QTest::newRow("object") << OrderedJson::object() << "R$ 0,00" << badType;
    }
    void currencyOfJsonValues() {
        QFETCH(OrderedJson, value);
        QFETCH(QString, text);
        QFETCH(QString, warning);
        if (!warning.isEmpty()) {
            QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^⚠️ FINANCIAL: " + warning));
        }
        QCOMPARE(FinancialProvider::formatCurrencySafe(value), text);
    }

    void safeToDoubleKeepsNumbers() {
        QCOMPARE(FinancialProvider::_safeToDouble(OrderedJson(0.1)), 0.1);
        QCOMPARE(FinancialProvider::_safeToDouble(OrderedJson(qint64(1) << 53)),
                 9007199254740992.0);
        QCOMPARE(FinancialProvider::_safeToDouble(OrderedJson("-Infinity")), -qInf());
        QCOMPARE(FinancialProvider::_safeToDouble(OrderedJson("1e400")), qInf());
        QVERIFY(qIsNaN(FinancialProvider::_safeToDouble(OrderedJson("NaN"))));
    }
};

QTEST_GUILESS_MAIN(TestMoney)
#include "tst_money.moc"
