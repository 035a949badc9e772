/*
 * Checks that OrderedJson's shortcuts for large replies give the same text as its plain paths.
 * roundTripsExactly parses each data row and compares toJson() with the expected writing. The
 * other two tests check that editing one element of a parsed list leaves the list alone, and that
 * json_text::appendQuoted appends to a buffer that already holds text.
 */
#include <QTest>

#include "utils/ordered_json.h"

// Large replies go through shortcuts: keys shared between records of a list,
// and text written straight into one buffer. Both must give exactly what the
// plain paths give.
class TestJsonBulkText : public QObject {
    Q_OBJECT
private slots:
    void roundTripsExactly_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("written");
        // Keys sit in different places across records, and "ab" starts with "a". The output equals
        // the input, so no record picks up a key or position from another record.
        QTest::newRow("records with differing keys in the same places")
            << QByteArray("[{\"a\":1,\"b\":2},{\"a\":3,\"c\":4},{\"c\":5,\"a\":6},{\"ab\":7}]")
            << QByteArray("[{\"a\":1,\"b\":2},{\"a\":3,\"c\":4},{\"c\":5,\"a\":6},{\"ab\":7}]");
        QTest::newRow("nested records share no keys with their parents")
            << QByteArray("[{\"a\":{\"a\":{\"b\":1}}},{\"a\":{\"c\":{\"a\":2}}}]")
            << QByteArray("[{\"a\":{\"a\":{\"b\":1}}},{\"a\":{\"c\":{\"a\":2}}}]");
        // Here the output differs from the input: a repeated "a" is written once, at its first
        // place, with the last value read. For example, 1 and then 3 gives "a":3 ahead of "b":2.
        QTest::newRow("repeated key keeps its first place and last value")
            << QByteArray("[{\"a\":1,\"b\":2,\"a\":3},{\"a\":4,\"b\":5,\"a\":6}]")
            << QByteArray("[{\"a\":3,\"b\":2},{\"a\":6,\"b\":5}]");
        // The escaped key of the first record is written the same way as the plain key of the
        // second, so both spellings must end up as one key.
        QTest::newRow("escaped keys, then the same key unescaped")
            << QByteArray("[{\"\\u0061\":1},{\"a\":2},{\"q\\\"k\":3}]")
            << QByteArray("[{\"a\":1},{\"a\":2},{\"q\\\"k\":3}]");
        QTest::newRow("two-, three- and four-byte characters in keys and values")
            << QByteArray("{\"pre\xc3\xa7o\":\"\xe2\x82\xac 5\",\"e\":\"\xf0\x9f\x98\x80\"}")
            << QByteArray("{\"pre\xc3\xa7o\":\"\xe2\x82\xac 5\",\"e\":\"\xf0\x9f\x98\x80\"}");
        QTest::newRow("escapes written back in their short forms")
            << QByteArray("[\"\\b\\f\\n\\r\\t\\\"\\\\\\/\\u0001\\u001f\\u007f\"]")
            << QByteArray("[\"\\b\\f\\n\\r\\t\\\"\\\\/\\u0001\\u001f\x7f\"]");
        // Neither half has a partner, so each is written back as its escape and not as UTF-8.
        QTest::newRow("a lone surrogate keeps its escape")
            << QByteArray("[\"a\\ud800b\",\"\\udc00\"]")
            << QByteArray("[\"a\\ud800b\",\"\\udc00\"]");
        // -0 read as an integer is written 0, while -0.0 stays a real. 1e2 becomes the real 100.0,
        // and both int64 limits stay integers.
        QTest::newRow("numbers keep their kinds")
            << QByteArray("[0,-0,5.0,-0.0,1e2,1.5e-7,9223372036854775807,-9223372036854775808]")
            << QByteArray("[0,0,5.0,-0.0,100.0,1.5e-7,9223372036854775807,-9223372036854775808]");
    }
    void roundTripsExactly() {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, written);
        QString error;
        const OrderedJson value = OrderedJson::parse(text, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(value.toJson(), written);
    }

    void sharedKeysStayIndependent() {
        // Parsing may share keys between the records of a list. Inserting into a copy of one
        // element must detach it, so the parsed list still reads id 2.
        OrderedJson list = OrderedJson::parse("[{\"id\":1},{\"id\":2}]");
        OrderedJson second = list.elements().at(1);
        second.insert("id", 3);
        QCOMPARE(list.toJson(), QByteArray("[{\"id\":1},{\"id\":2}]"));
        QCOMPARE(second.toJson(), QByteArray("{\"id\":3}"));
    }

    void appendQuotedAddsToWhatIsThere() {
        QByteArray out("x=");
        // The buffer already holds "x=", and the quoted text must follow it. Inner quotes are
        // escaped and the accented character is written as UTF-8.
        json_text::appendQuoted(out, QStringLiteral("caf\u00e9 \"1\""));
        QCOMPARE(out, QByteArray("x=\"caf\xc3\xa9 \\\"1\\\"\""));
    }
};

QTEST_GUILESS_MAIN(TestJsonBulkText)
#include "tst_json_bulk_text.moc"
