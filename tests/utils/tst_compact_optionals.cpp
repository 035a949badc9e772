// The compact optionals must keep every distinction std::optional makes: a
// product's empty SKU goes back to the backend as "", an absent one as null; a
// date at the epoch is a date, not an absent one.
#include <QTest>

#include "models/product.h"
#include "utils/optional_date_time.h"
#include "utils/optional_text.h"
#include "utils/text_blocks.h"

namespace {

// Each value is one way of constructing an OptionalText; reference gives its std::optional
// counterpart.
enum class From { Nothing, NullText, EmptyText, Text, OptionalNull, OptionalEmpty, Absent };

OptionalText make(From from) {
    switch (from) {
        case From::Nothing:
            return OptionalText();
        case From::NullText:
            return QString();
        case From::EmptyText:
            return QStringLiteral("");
        case From::Text:
            return QStringLiteral("7891");
        case From::OptionalNull:
            return std::optional<QString>(QString());
        case From::OptionalEmpty:
            return std::optional<QString>(QStringLiteral(""));
        case From::Absent:
            return std::optional<QString>();
    }
    // This is reached only by a value outside the enum; it keeps every path returning.
    return {};
}

// NullText and OptionalNull map to a present QString(), so a null QString counts as a value and
// only Nothing and Absent are empty.
std::optional<QString> reference(From from) {
    switch (from) {
        case From::Nothing:
        case From::Absent:
            return std::nullopt;
        case From::NullText:
        case From::OptionalNull:
            return QString();
        case From::EmptyText:
        case From::OptionalEmpty:
            return QStringLiteral("");
        case From::Text:
            return QStringLiteral("7891");
    }
    return {};
}

}  // namespace

// Registered so From can be a QTest data column.
Q_DECLARE_METATYPE(From)

class TestCompactOptionals : public QObject {
    Q_OBJECT

private slots:
    void behavesAsStdOptional_data() {
        QTest::addColumn<From>("from");
        QTest::newRow("default") << From::Nothing;
        QTest::newRow("null text is a present empty text") << From::NullText;
        QTest::newRow("empty text") << From::EmptyText;
        QTest::newRow("text") << From::Text;
        QTest::newRow("optional holding a null text") << From::OptionalNull;
        QTest::newRow("optional holding an empty text") << From::OptionalEmpty;
        QTest::newRow("empty optional") << From::Absent;
    }
    void behavesAsStdOptional() {
        QFETCH(From, from);
        const OptionalText value = make(from);
        const std::optional<QString> expected = reference(from);
        QCOMPARE(value.has_value(), expected.has_value());
        QCOMPARE(bool(value), expected.has_value());
        QCOMPARE(value == std::nullopt, !expected);
        QCOMPARE(value.value_or(QStringLiteral("fallback")),
                 expected.value_or(QStringLiteral("fallback")));
        // Converting back to std::optional must give exactly the reference, including whether the
        // value is present.
        QCOMPARE(std::optional<QString>(value), expected);
        if (expected)
            QCOMPARE(value.value(), *expected);
        else
            QVERIFY_THROWS_EXCEPTION(std::bad_optional_access, value.value());
        // Equality among all the ways of making one: exactly as std::optional's.
        for (From other : {From::Nothing, From::NullText, From::EmptyText, From::Text,
                           From::OptionalNull, From::OptionalEmpty, From::Absent}) {
            // Pairs such as NullText and EmptyText must compare equal, because QString() == "" is
            // true in Qt and both are present. Each pairing is checked against OptionalText and
            // against std::optional.
            QCOMPARE(value == make(other), expected == reference(other));
            QCOMPARE(value == reference(other), expected == reference(other));
        }
        QCOMPARE(value == QStringLiteral("7891"), expected == QStringLiteral("7891"));
        QCOMPARE(value == QString(), expected == QString());
    }

    // The text shares the characters it was given, counting one reference
    // for as long as it holds them: each copy counts one more, a move none,
    // and a reset or a replacement gives its own back.
    void holdsItsCharactersByReference() {
        // Concatenation gives a heap string with a reference count, which a QStringLiteral would
        // not have, so the isDetached checks below are meaningful.
        QString given =
            QStringLiteral("Corredor ") + QString::number(3);  // an allocation of its own
        const QChar* const characters = given.constData();
        QVERIFY(given.isDetached());
        OptionalText held = given;
        // After the assignment the characters have two owners, so given is no longer detached.
        QVERIFY(!given.isDetached());
        QCOMPARE((*held).constData(), characters);  // shared, not copied
        {
            OptionalText copy = held;
            OptionalText moved = std::move(copy);
            // The text moved from must report itself absent afterwards.
            QVERIFY(!copy.has_value());
            held.reset();
            QVERIFY(!given.isDetached());  // `moved` still holds them
            QCOMPARE(*moved, QStringLiteral("Corredor 3"));
            // Copy-assigning from moved, then self-assigning, must keep the characters alive in
            // held after both block locals are destroyed.
            held = moved;
            held = held;
        }
        QCOMPARE(held.value(), QStringLiteral("Corredor 3"));
        held = QStringLiteral("outro");
        // Replacing the value releases held's reference, leaving given as the sole owner again.
        QVERIFY(given.isDetached());

        // A text in the middle of a shared allocation keeps its place and length.
        TextBlocks blocks(64, 32);
        // Both copies share one allocation from blocks; the later check shows second begins 4
        // characters after first.
        const QString first = blocks.copy(QStringLiteral("abc"));
        const QString second = blocks.copy(QStringLiteral("cdef"));
        const OptionalText middle = second;
        QCOMPARE(*middle, QStringLiteral("cdef"));
        // middle points at second's characters, not at the start of the block, so the offset
        // inside the shared allocation is kept.
        QCOMPARE(middle->constData(), second.constData());
        QCOMPARE(middle->constData(), first.constData() + 4);
    }

    void emptyAndAbsentGoBackApart() {
        Product product{.name = QStringLiteral("Caneta")};
        // A null QString is a present value, so the sku goes out as "".
        product.sku = QString();
        product.barcode = QStringLiteral("789");
        // Setting and then resetting leaves the barcode absent, which goes out as null.
        product.barcode.reset();
        // emplace makes notes present and empty, which goes out as "".
        product.notes.emplace();
        const QByteArray json = ProductApiExtension::toApiJson({product});
        QVERIFY2(json.contains("\"sku\":\"\""), json.constData());
        QVERIFY2(json.contains("\"barcode\":null"), json.constData());
        QVERIFY2(json.contains("\"notes\":\"\""), json.constData());
        // Setting notes to "" again leaves the product equal, while a present empty description
        // must make it differ from the original.
        QCOMPARE(product.copyWith({.notes = QStringLiteral("")}), product);
        QVERIFY(product.copyWith({.description = QString()}) != product);
    }

    void dateTimesAsStdOptional_data() {
        QTest::addColumn<std::optional<DateTime>>("a");
        QTest::addColumn<std::optional<DateTime>>("b");
        const DateTime noonUtc = DateTime::utc(2025, 3, 5, 12);
        QTest::newRow("absent, absent") << std::optional<DateTime>() << std::optional<DateTime>();
        // DateTime() is the epoch, as the serialized form below shows. It must stay a present
        // value, so the compact form cannot use the epoch to mean absent.
        QTest::newRow("the epoch is a value")
            << std::optional(DateTime()) << std::optional<DateTime>();
        QTest::newRow("epoch, epoch") << std::optional(DateTime()) << std::optional(DateTime());
        QTest::newRow("same instant, other kind")
            << std::optional(noonUtc) << std::optional(noonUtc.toLocal());
        // A one-microsecond difference must still survive the compact storage and be compared.
        QTest::newRow("a microsecond apart")
            << std::optional(noonUtc) << std::optional(noonUtc.addMicroseconds(1));
        QTest::newRow("local midnight, absent")
            << std::optional(DateTime::local(2026, 1, 31)) << std::optional<DateTime>();
    }
    void dateTimesAsStdOptional() {
        QFETCH(std::optional<DateTime>, a);
        QFETCH(std::optional<DateTime>, b);
        const OptionalDateTime compactA = a;
        const OptionalDateTime compactB = b;
        QCOMPARE(compactA.has_value(), a.has_value());
        QCOMPARE(compactA == std::nullopt, !a);
        QCOMPARE(compactA == compactB, a == b);
        QCOMPARE(compactB == compactA, a == b);
        QCOMPARE(compactA == b, a == b);
        const std::optional<DateTime> back = compactA;
        QCOMPARE(back.has_value(), a.has_value());
        if (a) {
            QCOMPARE(back->toIso8601String(), a->toIso8601String());
            // The kind is preserved, so a UTC value does not come back as local or the reverse.
            QCOMPARE(compactA->kind(), a->kind());
            QCOMPARE(compactA.value().microsecondsSinceEpoch(), a->microsecondsSinceEpoch());
        } else {
            QVERIFY_THROWS_EXCEPTION(std::bad_optional_access, compactA.value());
        }
    }

    void datesGoBackAsSent() {
        Product product{.name = QStringLiteral("Leite")};
        product.createdAt = DateTime();
        product.expiryDate = DateTime::local(2026, 1, 31);
        product.expiryDate.reset();
        const QByteArray json = ProductApiExtension::toApiJson({product});
        // The epoch goes out as a UTC ISO text with milliseconds, not as null.
        QVERIFY2(json.contains("\"created_at\":\"1970-01-01T00:00:00.000Z\""), json.constData());
        QVERIFY2(json.contains("\"expiry_date\":null"), json.constData());
        // updated_at was never set, so it goes out as null.
        QVERIFY2(json.contains("\"updated_at\":null"), json.constData());
        // With no expiry date the product does not count as expired.
        QVERIFY(!product.isExpired());
    }
};

QTEST_GUILESS_MAIN(TestCompactOptionals)
#include "tst_compact_optionals.moc"
