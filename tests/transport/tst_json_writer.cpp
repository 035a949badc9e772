/*
 * Tests how OrderedJson writes and reads JSON text: doubles in shortest round-trip form with ".0"
 * on whole values, refusal to write infinities and NaN, lone surrogates kept as escapes, keys in
 * insertion order, integers kept apart from reals, and rejection of malformed text. Writing fails
 * by throwing FormatException from toJson(). Parsing fails by returning a null value and an error
 * string that starts with "FormatException: ". The parse overload that takes a key and a sink is
 * also checked: it hands the sink the elements of a top-level "data" list and counts the lists it
 * emptied.
 */
#include <QStringList>
#include <QTest>

#include "utils/format_exception.h"
#include "utils/ordered_json.h"

class TestJsonWriter : public QObject {
    Q_OBJECT
private slots:
    void writesDoubles_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("whole real keeps .0") << 25.0 << QByteArray("25.0");
        QTest::newRow("zero") << 0.0 << QByteArray("0.0");
        QTest::newRow("negative zero") << -0.0 << QByteArray("-0.0");
        QTest::newRow("fraction") << 19.9 << QByteArray("19.9");
        // 0.1 + 0.2 is not exactly 0.3 as a double, so the shortest text that reads back to the
        // same double needs all 17 digits.
        QTest::newRow("shortest round trip") << 0.1 + 0.2 << QByteArray("0.30000000000000004");
        // The exponent form keeps a "+" for large values ("1e+21") but is not padded for small
        // ones ("1.5e-7").
        QTest::newRow("large") << 1e21 << QByteArray("1e+21");
        QTest::newRow("small") << 1.5e-7 << QByteArray("1.5e-7");
        QTest::newRow("negative") << -5.0 << QByteArray("-5.0");
    }

    // JSON has no text for these; any stand-in (null) would send another
    // value than the one held, so the writing fails instead.
    void refusesNumbersWithoutJsonText_data() {
        QTest::addColumn<QByteArray>("read");  // parsed, then written back
        QTest::addColumn<QString>("named");
        // 1e999 overflows a double while reading, so parse() succeeds with an infinity and only
        // the writing fails. The column holds the name the error message must contain.
        QTest::newRow("beyond the reals") << QByteArray("{\"price\":1e999}") << "Infinity";
        QTest::newRow("below the reals") << QByteArray("[-1e999]") << "-Infinity";
    }
    void refusesNumbersWithoutJsonText() {
        QFETCH(QByteArray, read);
        QFETCH(QString, named);
        QString error;
        const OrderedJson document = OrderedJson::parse(read, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        try {
            const QByteArray written = document.toJson();
            // Reaching this line means toJson() produced text for an infinity; the failure message
            // shows that text.
            QFAIL(qPrintable(QStringLiteral("written as ") + QString::fromUtf8(written)));
        } catch (const FormatException& e) {
            QVERIFY2(e.message().contains(named), qPrintable(e.message()));
            // Beyond naming the value, the exception must also classify itself as a format
            // failure.
            QCOMPARE(e.describe().kind, FailureKind::Format);
        }
        // Values built in code cover NaN as well, which no JSON text can produce.
        for (const double value : {qQNaN(), qInf(), -qInf()})
            QVERIFY_THROWS_EXCEPTION(FormatException, OrderedJson(value).toJson());
        // As a text form (not JSON) they read as their names.
        QCOMPARE(json_text::formatDouble(qInf()), QByteArray("Infinity"));
        QCOMPARE(json_text::formatDouble(qQNaN()), QByteArray("NaN"));
    }

    // A surrogate without its other half has no UTF-8 form: it is written as
    // the escape it was read from, not as "?".
    void keepsLoneSurrogates_data() {
        QTest::addColumn<QByteArray>("text");  // read and written back alike
        QTest::newRow("low alone") << QByteArray("\"\\ude00\"");
        QTest::newRow("high at the end") << QByteArray("\"ab\\ud83d\"");
        QTest::newRow("high before a letter") << QByteArray("\"\\ud83dx\"");
        QTest::newRow("halves reversed") << QByteArray("\"\\ude00\\ud83d\"");
        QTest::newRow("inside a long ascii text")
            << QByteArray("\"abcdefghijklmnop\\udbffqrstuvwxyz0123456789\"");
        // A valid four-byte character before it and a two-byte character after it must not absorb
        // the lone low half.
        QTest::newRow("beside a whole pair") << QByteArray("\"\xf0\x9f\x98\x80\\udc00\xc3\xa9\"");
    }
    void keepsLoneSurrogates() {
        QFETCH(QByteArray, text);
        QString error;
        const OrderedJson document = OrderedJson::parse(text, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(document.toJson(), text);
        OrderedJson object = OrderedJson::object();
        // Wrapping the value in an object checks that strings inside a container are written the
        // same way as at the top level.
        object.insert(QStringLiteral("k"), document);
        QCOMPARE(object.toJson(), "{\"k\":" + text + "}");
    }
    void writesDoubles() {
        QFETCH(double, value);
        QFETCH(QByteArray, expected);
        QCOMPARE(OrderedJson(value).toJson(), expected);
    }

    void keepsKeyOrderAndKinds() {
        OrderedJson body = OrderedJson::object();
        body.insert("zeta", 1);
        // 25.0 is held as a real, so it is written as "25.0" and not as "25".
        body.insert("alpha", 25.0);
        body.insert("name", QStringLiteral("Café \"bom\"\n"));
        body.insert("none", nullptr);
        body.insert("flag", true);
        OrderedJson list = OrderedJson::array();
        list.append(1).append(2.5);
        body.insert("list", list);
        body.insert("zeta", 2);  // replacing keeps the position
        QCOMPARE(
            body.toJson(),
            QByteArray(
                "{\"zeta\":2,\"alpha\":25.0,\"name\":\"Caf\xc3\xa9 \\\"bom\\\"\\n\",\"none\":null,"
                "\"flag\":true,\"list\":[1,2.5]}"));
    }

    void readsIntegersApartFromReals() {
        QString error;
        const OrderedJson doc = OrderedJson::parse(
            "{\"b\":5.0,\"a\":5,\"c\":1e2,\"s\":\"\\u00e9\\ud83d\\ude00\"}", &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // A number without a fraction or exponent stays an integer. Both 5.0 and 1e2 are reals,
        // and 1e2 is written back as 100.0.
        QVERIFY(doc["a"].isInteger());
        QVERIFY(doc["b"].isDouble());
        QVERIFY(doc["c"].isDouble());
        // The escaped surrogate pair is joined into one character when read, and is then written
        // back as plain UTF-8.
        QCOMPARE(doc["s"].toString(), QString::fromUtf8("\xc3\xa9\xf0\x9f\x98\x80"));
        // Written back byte for byte, keys in the order read.
        QCOMPARE(doc.toJson(),
                 QByteArray("{\"b\":5.0,\"a\":5,\"c\":100.0,\"s\":\"\xc3\xa9\xf0\x9f\x98\x80\"}"));
    }

    void rejectsBadText_data() {
        QTest::addColumn<QByteArray>("text");
        // Each row breaks a different rule: empty input, text after the value, an unterminated
        // string, an unquoted key, a leading zero and a minus with no digits.
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("trailing") << QByteArray("{} x");
        QTest::newRow("unterminated") << QByteArray("{\"a\":\"b");
        QTest::newRow("bare word") << QByteArray("{a:1}");
        QTest::newRow("leading zero") << QByteArray("[01]");
        QTest::newRow("lone minus") << QByteArray("[-]");
    }
    void rejectsBadText() {
        QFETCH(QByteArray, text);
        QString error;
        const OrderedJson v = OrderedJson::parse(text, &error);
        // A failed parse gives a null value, never part of the document.
        QVERIFY(v.isNull());
        QVERIFY(error.startsWith(QLatin1String("FormatException: ")));
    }

    // Lists handed out element by element: each element as parse() reads it,
    // with the length of its text; the rest of the value as parse() reads it.
    void handsOutTopLevelLists_data() {
        QTest::addColumn<QByteArray>("text");
        // The first row reads: four elements, each with the length of its own text, where " \"x\"
        // " counts 3 because the spaces around it are left out. The returned value has "data"
        // emptied, and one list was handed out.
        QTest::addColumn<QString>(
            "expected");  // elements | value | lists handed out, or "!" on failure
        QTest::newRow("elements in order, the list left empty")
            << QByteArray("{\"ok\":true,\"data\":[{\"a\":5.0},7, \"x\" ,null],\"n\":1}")
            << "{\"a\":5.0}:9,7:1,\"x\":3,null:4|{\"ok\":true,\"data\":[],\"n\":1}|1";
        // A repeated "data" key hands out the elements of both lists in order, counts 2, and
        // leaves a single empty "data" in the value.
        QTest::newRow("two lists under the key")
            << QByteArray("{\"data\":[1],\"data\":[2,3]}") << "1:1,2:1,3:1|{\"data\":[]}|2";
        QTest::newRow("no list under the key")
            << QByteArray("{\"data\":{\"a\":[1]}}") << "|{\"data\":{\"a\":[1]}}|0";
        // Only "data" directly under the top-level object is handed out. Other keys and a nested
        // "data" stay in the value.
        QTest::newRow("other keys and deeper lists kept")
            << QByteArray("{\"rows\":[1],\"x\":{\"data\":[2]}}")
            << "|{\"rows\":[1],\"x\":{\"data\":[2]}}|0";
        QTest::newRow("an empty list") << QByteArray("{\"data\":[ ]}") << "|{\"data\":[]}|1";
        // A top-level array is not an object, so nothing is handed out and the count is 0.
        QTest::newRow("a list at the top is kept") << QByteArray("[1,2]") << "|[1,2]|0";
        // A trailing comma fails the whole parse even after elements reached the sink. This row
        // checks only the null value and the error.
        QTest::newRow("a fault after some elements") << QByteArray("{\"data\":[1,2,]}") << "!";
    }
    void handsOutTopLevelLists() {
        QFETCH(QByteArray, text);
        QFETCH(QString, expected);
        // The sink records each element as it would be written, together with the byte length of
        // its source text.
        struct Sink final : OrderedJsonListSink {
            QStringList seen;
            void element(const OrderedJson& value, qsizetype textBytes) override {
                seen.append(QString::fromUtf8(value.toJson()) + u':' + QString::number(textBytes));
            }
        } sink;
        QString error;
        // Starts at -1 so that rows expecting 0 show that parse() really wrote the count.
        int lists = -1;
        const OrderedJson value =
            OrderedJson::parse(text, QLatin1StringView("data"), sink, &error, &lists);
        if (expected == u"!") {
            QVERIFY(value.isNull());
            QVERIFY(error.startsWith(QLatin1String("FormatException: ")));
            return;
        }
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(sink.seen.join(u',') + u'|' + QString::fromUtf8(value.toJson()) + u'|' +
                     QString::number(lists),
                 expected);
    }

    void copiesAreIndependent() {
        OrderedJson a = OrderedJson::object();
        a.insert("x", 1);
        // The copy gets its own members: inserting into b must not reach a.
        OrderedJson b = a;
        b.insert("y", 2);
        QCOMPARE(a.toJson(), QByteArray("{\"x\":1}"));
        QCOMPARE(b.toJson(), QByteArray("{\"x\":1,\"y\":2}"));
    }
};

QTEST_GUILESS_MAIN(TestJsonWriter)
#include "tst_json_writer.moc"
