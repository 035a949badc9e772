/*
 * Table-driven checks of the json_read helpers. parseWholeNumber and parseDecimalNumber must
 * accept only plain ASCII decimal text with an optional sign and surrounding blanks, and return an
 * empty optional for anything else. textForm must render each JSON kind as the text a text field
 * keeps. Each pair of slots follows QTest's data-driven pattern: the _data slot declares typed
 * columns and rows, and the matching slot fetches one row at a time and compares.
 */
#include <QTest>
#include <cmath>
#include <limits>

#include "model_json.h"
#include "utils/json_readers.h"
#include "utils/ordered_json.h"

// The number grammar behind every tolerant and strict reader.
class TestJsonReaders : public QObject {
    Q_OBJECT
private slots:
    // Rows that are not readable still carry a qint64 0 to fill the value column; the test slot
    // never compares it. The explicit qint64 casts keep every streamed value the exact type the
    // column declares, which QTest checks row by row.
    void wholeNumbers_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<qint64>("value");
        QTest::newRow("plain") << "42" << true << qint64(42);
        QTest::newRow("signs") << "+7" << true << qint64(7);
        QTest::newRow("negative zero") << "-0" << true << qint64(0);
        QTest::newRow("blanks around") << " \t7 " << true << qint64(7);
        // Both 64-bit limits are accepted, but 9223372036854775808 is refused, so overflowing text
        // yields no value rather than a wrapped one.
        QTest::newRow("largest") << "9223372036854775807" << true
                                 << std::numeric_limits<qint64>::max();
        QTest::newRow("smallest") << "-9223372036854775808" << true
                                  << std::numeric_limits<qint64>::min();
        QTest::newRow("one past the largest") << "9223372036854775808" << false << qint64(0);
        // "7.0" equals a whole number yet is refused: whole reading goes by the text's form, not
        // by its value.
        QTest::newRow("decimal point") << "7.0" << false << qint64(0);
        QTest::newRow("inner blank") << "7 7" << false << qint64(0);
        QTest::newRow("lone sign") << "-" << false << qint64(0);
        QTest::newRow("empty") << "" << false << qint64(0);
        QTest::newRow("hexadecimal") << "0x10" << false << qint64(0);
        QTest::newRow("non-ASCII digits")
            << QString::fromUtf8("\xd9\xa1\xd9\xa2") << false << qint64(0);
    }
    void wholeNumbers() {
        QFETCH(QString, text);
        QFETCH(bool, readable);
        QFETCH(qint64, value);
        const auto parsed = json_read::parseWholeNumber(text);
        // has_value is compared first, and the value is dereferenced only for readable rows, so an
        // empty optional is never read.
        QCOMPARE(parsed.has_value(), readable);
        if (readable) QCOMPARE(*parsed, value);
    }

    // Magnitudes past double's range are readable: too large becomes a signed infinity and too
    // small becomes 0. A leading or trailing point is accepted. Commas, grouping, spelled-out
    // words and currency text are refused.
    void decimalNumbers_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<double>("value");
        QTest::newRow("fraction") << "19.9" << true << 19.9;
        QTest::newRow("whole") << "-3" << true << -3.0;
        QTest::newRow("exponent") << "1e3" << true << 1000.0;
        QTest::newRow("signed exponent") << "+1.5E-2" << true << 0.015;
        QTest::newRow("leading point") << ".5" << true << 0.5;
        QTest::newRow("trailing point") << "5." << true << 5.0;
        QTest::newRow("blanks around") << " 2.5 " << true << 2.5;
        QTest::newRow("overflow is infinite")
            << "1e400" << true << std::numeric_limits<double>::infinity();
        QTest::newRow("negative overflow")
            << "-1e400" << true << -std::numeric_limits<double>::infinity();
        QTest::newRow("underflow is zero") << "1e-400" << true << 0.0;
        // "0." followed by 400 zeros and a 1 is 10^-401 with no exponent written, and it still
        // reads 0.
        QTest::newRow("underflow without exponent")
            << "0." + QString(400, u'0') + "1" << true << 0.0;
        // "1" followed by 400 zeros is 10^400 and reads as infinity, the same as the 1e400 row.
        QTest::newRow("overflow without exponent")
            << "1" + QString(400, u'0') << true << std::numeric_limits<double>::infinity();
        // Two hundred trailing zeros after 0.1 still read 0.1, so text length alone never makes a
        // number unreadable.
        QTest::newRow("long but ordinary") << "0.1" + QString(200, u'0') << true << 0.1;
        QTest::newRow("decimal comma") << "19,90" << false << 0.0;
        QTest::newRow("grouping") << "1.234,56" << false << 0.0;
        QTest::newRow("bare exponent") << "1e" << false << 0.0;
        QTest::newRow("no digits") << "." << false << 0.0;
        QTest::newRow("exponent only") << "e5" << false << 0.0;
        QTest::newRow("words") << "NaN" << false << 0.0;
        QTest::newRow("infinity word") << "Infinity" << false << 0.0;
        QTest::newRow("currency") << "R$ 5" << false << 0.0;
    }
    void decimalNumbers() {
        QFETCH(QString, text);
        QFETCH(bool, readable);
        QFETCH(double, value);
        const auto parsed = json_read::parseDecimalNumber(text);
        QCOMPARE(parsed.has_value(), readable);
        if (readable) QCOMPARE(*parsed, value);
    }

    // Real values keep a fraction (5.0 stays "5.0"), 1e21 is written "1e+21", strings lose their
    // quotes but keep their blanks, and a list is rewritten compactly with no space after the
    // comma.
    void textForms_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("integer") << QByteArray("10") << "10";
        QTest::newRow("whole real keeps its fraction") << QByteArray("5.0") << "5.0";
        QTest::newRow("real") << QByteArray("379.9") << "379.9";
        QTest::newRow("large real") << QByteArray("1e21") << "1e+21";
        QTest::newRow("truth value") << QByteArray("true") << "true";
        QTest::newRow("text unchanged") << QByteArray("\" 5 \"") << " 5 ";
        QTest::newRow("list") << QByteArray("[1, \"a\"]") << "[1,\"a\"]";
    }
    void textForms() {
        QFETCH(QByteArray, value);
        QFETCH(QString, text);
        QCOMPARE(json_read::textForm(json(value)), text);
    }
};

// QTEST_GUILESS_MAIN supplies main with a QCoreApplication. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestJsonReaders)
#include "tst_json_readers.moc"
