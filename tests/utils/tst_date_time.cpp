/*
 * Runs DateTime through data-driven cases in Qt Test. The cases cover strict and tolerant ISO 8601
 * parsing, refusal of near-miss texts, ISO and day/month/year output, comparison across local and
 * UTC kinds, calendar arithmetic, and the Brazil display helpers in TimezoneUtils. Each _data slot
 * fills named columns, and the slot of the same name reads them with QFETCH, once per row. main
 * sets TZ to America/Sao_Paulo and calls tzset before any test runs, so every local expectation is
 * worked out against that zone's rules.
 */
#include <QCoreApplication>
#include <QTest>
#include <ctime>

#include "utils/date_time.h"
#include "utils/format_exception.h"
#include "utils/timezone_utils.h"

// Local values depend on the computer's zone; the tests run in São Paulo time
// (UTC-3 today, with daylight saving in its past) so instants are predictable.
class TestDateTime : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this after every test function, so a fixed clock is cleared even when a
    // failing check stops nowCanBeFixed before it resets the clock itself.
    void cleanup() { clock_source::setNowForTesting(std::nullopt); }

    // The written column is the canonical output: local values carry no suffix and UTC values end
    // in Z; the fraction has three digits unless microseconds are non-zero, which gives six.
    void readsIsoForms_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("written");
        QTest::addColumn<bool>("utc");
        // A space in place of the T is accepted, and a text without a zone gives a local value.
        QTest::newRow("backend form, space, no zone") << "2025-03-05 10:20:30"
                                                      << "2025-03-05T10:20:30.000" << false;
        QTest::newRow("bare date is local midnight") << "2025-03-05"
                                                     << "2025-03-05T00:00:00.000" << false;
        // The compact forms without separators read the same as the hyphenated ones.
        QTest::newRow("date without hyphens") << "20250305"
                                              << "2025-03-05T00:00:00.000" << false;
        QTest::newRow("compact date and time") << "20250305T102030"
                                               << "2025-03-05T10:20:30.000" << false;
        // Missing minutes or seconds default to zero.
        QTest::newRow("hours only") << "2025-03-05T10"
                                    << "2025-03-05T10:00:00.000" << false;
        QTest::newRow("hours and minutes") << "2025-03-05 10:20"
                                           << "2025-03-05T10:20:00.000" << false;
        QTest::newRow("microseconds, Z") << "2025-03-05T10:20:30.123456Z"
                                         << "2025-03-05T10:20:30.123456Z" << true;
        // A comma is accepted as the decimal mark, and so is a lower-case z; the fraction .5
        // becomes 500 milliseconds.
        QTest::newRow("comma fraction, lower z") << "2025-03-05T10:20:30,5z"
                                                 << "2025-03-05T10:20:30.500Z" << true;
        // A seventh fraction digit is cut, not rounded: .1234569 keeps 123456 rather than becoming
        // 123457.
        QTest::newRow("digits past micros dropped") << "2025-03-05T10:20:30.1234569Z"
                                                    << "2025-03-05T10:20:30.123456Z" << true;
        // Any offset turns the value into UTC: +02:00 is two hours ahead, so 10:20:30 there is
        // 08:20:30Z.
        QTest::newRow("offset with colon") << "2025-03-05T10:20:30+02:00"
                                           << "2025-03-05T08:20:30.000Z" << true;
        // An offset without a colon also works: 01:00 at -03:30 plus 3:30 gives 04:30Z.
        QTest::newRow("offset without colon") << "2025-03-05T01:00-0330"
                                              << "2025-03-05T04:30:00.000Z" << true;
        // An offset of hours alone is enough: 23:00 at -03 is 26:00 UTC, which rolls over to 02:00
        // on the next day.
        QTest::newRow("offset hours only, day changes") << "2025-03-05T23:00:00-03"
                                                        << "2025-03-06T02:00:00.000Z" << true;
        // A plus sign before a four-digit year is accepted and dropped on output.
        QTest::newRow("signed four-digit year") << "+2025-03-05"
                                                << "2025-03-05T00:00:00.000" << false;
        // Years outside 0 to 9999 are written signed with six digits, the same shape the parser
        // reads.
        QTest::newRow("six-digit year") << "+012345-06-07T00:00:00Z"
                                        << "+012345-06-07T00:00:00.000Z" << true;
        QTest::newRow("negative year") << "-000001-12-31T23:59:59Z"
                                       << "-000001-12-31T23:59:59.000Z" << true;
        QTest::newRow("year zero") << "0000-01-01T00:00:00Z"
                                   << "0000-01-01T00:00:00.000Z" << true;
    }
    void readsIsoForms() {
        QFETCH(QString, text);
        QFETCH(QString, written);
        QFETCH(bool, utc);
        // parse is the throwing entry point and tryParse the optional one; both must give the same
        // text for every accepted row.
        const DateTime strict = DateTime::parse(text);
        QCOMPARE(strict.toIso8601String(), written);
        QCOMPARE(strict.isUtc(), utc);
        const std::optional<DateTime> tolerant = DateTime::tryParse(text);
        QVERIFY(tolerant.has_value());
        QCOMPARE(tolerant->toIso8601String(), written);
        // What is written reads back as the same instant and kind.
        const DateTime again = DateTime::parse(written);
        // The microsecond count compares instants, so a written form that loses precision or
        // shifts the zone would fail here even if the text looked plausible.
        QCOMPARE(again.microsecondsSinceEpoch(), strict.microsecondsSinceEpoch());
        QCOMPARE(again.isUtc(), utc);
    }

    void rejectsOtherTexts_data() {
        QTest::addColumn<QString>("text");
        // Each text here must be refused by both entry points.
        QTest::newRow("empty") << "";
        QTest::newRow("two times") << "2025-03-05T10:00:00T00:00:00";
        QTest::newRow("one-digit month and day") << "2025-3-5";
        QTest::newRow("display form") << "05/03/2025";
        // Surrounding whitespace is refused rather than trimmed, at either end.
        QTest::newRow("trailing space") << "2025-03-05T10:00:00 ";
        QTest::newRow("trailing newline") << "2025-03-05T10:00:00\n";
        QTest::newRow("leading space") << " 2025-03-05";
        // A zone designator is only valid after a time part.
        QTest::newRow("zone without time") << "2025-03-05Z";
        // An offset needs at least two hour digits.
        QTest::newRow("one-digit offset") << "2025-03-05T10:00:00+3";
        QTest::newRow("space before zone") << "2025-03-05T10:00:00 Z";
        // Unsigned years must have exactly four digits; seven is too many and three too few.
        QTest::newRow("seven-digit year") << "1234567-01-01";
        QTest::newRow("three-digit year") << "999-01-01";
        QTest::newRow("fraction without digits") << "2025-03-05T10:00:00.";
        // A fraction is only accepted after the seconds.
        QTest::newRow("fraction after minutes") << "2025-03-05T10:00.5";
        QTest::newRow("letters") << "ontem";
        // Only ASCII digits count, so digits from another script make the text invalid.
        QTest::newRow("non-ASCII digits")
            << QString::fromUtf8("\xd9\xa2\xd9\xa0\xd9\xa2\xd9\xa5-03-05");
        // This text has the signed six-digit shape but lies outside the range DateTime holds.
        QTest::newRow("beyond the supported range") << "+999999-01-01";
    }
    void rejectsOtherTexts() {
        QFETCH(QString, text);
        QVERIFY(!DateTime::tryParse(text).has_value());
        // Each refused text must also make parse throw FormatException.
        QVERIFY_THROWS_EXCEPTION(FormatException, DateTime::parse(text));
    }

    void writesIso_data() {
        QTest::addColumn<DateTime>("value");
        QTest::addColumn<QString>("iso");
        QTest::addColumn<QString>("date");
        // The seventh argument is milliseconds, written zero-padded to three digits: 7 gives .007.
        QTest::newRow("local, millis padded")
            << DateTime::local(2025, 3, 5, 9, 5, 0, 7) << "2025-03-05T09:05:00.007"
            << "2025-03-05";
        // An eighth argument adds microseconds; a non-zero one switches the output to six digits,
        // so 7 µs gives .000007.
        QTest::newRow("local, micros")
            << DateTime::local(2025, 3, 5, 9, 5, 0, 0, 7) << "2025-03-05T09:05:00.000007"
            << "2025-03-05";
        // Year 5 is zero-padded to four digits in both the ISO and the date form.
        QTest::newRow("utc, small year")
            << DateTime::utc(5, 1, 2, 3, 4, 5, 6) << "0005-01-02T03:04:05.006Z"
            << "0005-01-02";
        QTest::newRow("utc, year 9999")
            << DateTime::utc(9999, 12, 31, 23, 59, 59, 999, 999) << "9999-12-31T23:59:59.999999Z"
            << "9999-12-31";
        // Past 9999 both forms write a sign and six digits.
        QTest::newRow("year 10000") << DateTime::utc(10000, 1, 1) << "+010000-01-01T00:00:00.000Z"
                                    << "+010000-01-01";
        QTest::newRow("year -1") << DateTime::utc(-1, 6, 15) << "-000001-06-15T00:00:00.000Z"
                                 << "-000001-06-15";
        // Just before the epoch, 999 ms and 1 µs still come out as .999001, so the fields of an
        // instant before the epoch are worked out correctly.
        QTest::newRow("before the epoch")
            << DateTime::utc(1969, 12, 31, 23, 59, 59, 999, 1) << "1969-12-31T23:59:59.999001Z"
            << "1969-12-31";
    }
    void writesIso() {
        QFETCH(DateTime, value);
        QFETCH(QString, iso);
        QFETCH(QString, date);
        QCOMPARE(value.toIso8601String(), iso);
        QCOMPARE(value.toDateString(), date);
    }

    void displayTexts_data() {
        QTest::addColumn<DateTime>("value");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("dateTime");
        QTest::addColumn<QString>("dayMonth");
        QTest::newRow("local") << DateTime::local(2025, 3, 5, 9, 5) << "05/03/2025"
                               << "05/03/2025 09:05"
                               << "05/03";
        // A UTC value shows its UTC fields: no conversion to the local zone.
        QTest::newRow("utc shows its own fields")
            << DateTime::utc(2025, 12, 31, 23, 59) << "31/12/2025"
            << "31/12/2025 23:59"
            << "31/12";
        // The display forms do not pad the year: 812 stays 812, unlike the ISO form's zero-padded
        // 0812.
        QTest::newRow("year in plain digits") << DateTime::utc(812, 1, 2, 0, 0) << "02/01/812"
                                              << "02/01/812 00:00"
                                              << "02/01";
    }
    void displayTexts() {
        QFETCH(DateTime, value);
        QFETCH(QString, date);
        QFETCH(QString, dateTime);
        QFETCH(QString, dayMonth);
        QCOMPARE(value.formatDate(), date);
        QCOMPARE(value.formatDateTime(), dateTime);
        QCOMPARE(value.formatDayMonth(), dayMonth);
    }

    void comparesInstantsAcrossKinds() {
        const DateTime local = DateTime::parse("2025-03-05 09:00:00");
        const DateTime utc = DateTime::parse("2025-03-05T12:00:00Z");
        // == compares instants, not fields: 09:00 local at UTC-3 is the same instant as 12:00Z.
        QVERIFY(local == utc);
        QCOMPARE(local.toUtc().toIso8601String(), QString("2025-03-05T12:00:00.000Z"));
        QCOMPARE(utc.toLocal().toIso8601String(), QString("2025-03-05T09:00:00.000"));
        // One microsecond past the same instant must compare greater, so ordering keeps full
        // microsecond precision across kinds.
        QVERIFY(DateTime::parse("2025-03-05 09:00:00.000001") > utc);
        QVERIFY(DateTime::parse("2025-03-05T11:59:59.999999Z") < local);
    }

    void arithmetic() {
        const DateTime endOfFeb = DateTime::local(2024, 2, 28, 22, 30);
        // 2024 is a leap year, so one day after 28 February is 29 February.
        QCOMPARE(endOfFeb.addDays(1).formatDate(), QString("29/02/2024"));
        QCOMPARE(endOfFeb.addDays(2).formatDate(), QString("01/03/2024"));
        // Going back 59 days: 28 days back from 28 February is 31 January, and 31 more is 31
        // December 2023; the time 22:30 is kept.
        QCOMPARE(endOfFeb.addDays(-59).formatDateTime(), QString("31/12/2023 22:30"));
        // 5400 s is 1 h 30 min, so 22:30 moves to midnight at the start of the 29th.
        QCOMPARE(endOfFeb.addSeconds(5400).formatDateTime(), QString("29/02/2024 00:00"));
        QCOMPARE(DateTime::utc(2025, 3, 5).addMicroseconds(-1).toIso8601String(),
                 QString("2025-03-04T23:59:59.999999Z"));
        // Out-of-range fields carry over: month 13 of 2024 is January 2025.
        QCOMPARE(DateTime::local(2024, 13, 1).formatDate(), QString("01/01/2025"));
        // Day 0 of March is the last day of February, and hour 24 moves on one more day, so 28
        // February at 24:00 shows as 01/03/2025 00:00.
        QCOMPARE(DateTime::utc(2025, 3, 0, 24).formatDateTime(), QString("01/03/2025 00:00"));
        // A year too large to hold makes the constructor throw instead of wrapping.
        QVERIFY_THROWS_EXCEPTION(FormatException, DateTime::utc(400000, 1, 1));
        QCOMPARE(DateTime::local(2025, 3, 5).weekday(), 3);  // a Wednesday
        // weekday counts Monday as 1 through Sunday as 7; 1969-12-28 was a Sunday, so the count
        // also holds before the epoch.
        QCOMPARE(DateTime::utc(1969, 12, 28).weekday(), 7);
    }

    // São Paulo skipped from midnight to 01:00 on 4 November 2018.
    void wallClockAcrossDaylightSaving() {
        const DateTime before = DateTime::local(2018, 11, 3, 12);
        // addDays keeps the local wall-clock time instead of adding 24 hours, so across the
        // skipped hour the two instants are only 23 hours apart.
        const DateTime after = before.addDays(1);
        QCOMPARE(after.formatDateTime(), QString("04/11/2018 12:00"));
        QCOMPARE(after.microsecondsSinceEpoch() - before.microsecondsSinceEpoch(),
                 qint64(23) * 3600 * 1'000'000);
        // 00:30 never existed on the local clock that day; it reads at the earlier offset of -3,
        // giving 03:30Z.
        const DateTime skipped = DateTime::parse("2018-11-04 00:30:00");
        QCOMPARE(skipped.toUtc().toIso8601String(), QString("2018-11-04T03:30:00.000Z"));
    }

    void nowCanBeFixed() {
        // Fixing the clock to a UTC instant still gives a local value from now(): 12:00Z reads as
        // 09:00 at UTC-3.
        clock_source::setNowForTesting(DateTime::parse("2025-03-05T12:00:00Z"));
        const DateTime now = DateTime::now();
        QVERIFY(!now.isUtc());
        QCOMPARE(now.toIso8601String(), QString("2025-03-05T09:00:00.000"));
        clock_source::setNowForTesting(std::nullopt);
        // Once the fixed value is cleared, the real time is unknown, so this is only a loose check
        // that now() reads the clock again.
        QVERIFY(DateTime::now().year() >= 2025);
    }

    // formatForDisplay shifts UTC values by a fixed three hours and shows local values with their
    // own fields.
    void brazilTime_data() {
        QTest::addColumn<DateTime>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("utc, day changes")
            << DateTime::parse("2025-03-05T02:30:00Z") << "04/03/2025 23:30";
        QTest::newRow("utc, year changes")
            << DateTime::parse("2025-01-01T01:00:00Z") << "31/12/2024 22:00";
        QTest::newRow("local shown as sent")
            << DateTime::parse("2025-03-05 02:30:00") << "05/03/2025 02:30";
        // Fixed offset: no daylight saving even in a summer that once had it.
        QTest::newRow("utc in an old summer")
            << DateTime::parse("2018-12-01T12:00:00Z") << "01/12/2018 09:00";
    }
    void brazilTime() {
        QFETCH(DateTime, value);
        QFETCH(QString, shown);
        // All rows use day/month/year with hours and minutes, the same shape formatDateTime
        // produces.
        QCOMPARE(TimezoneUtils::formatForDisplay(value), shown);
    }

    // utcToBrazil shifts the fields back three hours whatever the kind and keeps the kind flag, so
    // a local value is moved as though its fields were UTC.
    void utcToBrazilMovesAnyKind() {
        const DateTime utc = DateTime::utc(2025, 3, 5, 2, 30);
        const DateTime movedUtc = TimezoneUtils::utcToBrazil(utc);
        QVERIFY(movedUtc.isUtc());
        QCOMPARE(movedUtc.toIso8601String(), QString("2025-03-04T23:30:00.000Z"));
        const DateTime local = DateTime::local(2025, 3, 5, 2, 30);
        const DateTime movedLocal = TimezoneUtils::utcToBrazil(local);
        QVERIFY(!movedLocal.isUtc());
        QCOMPARE(movedLocal.toIso8601String(), QString("2025-03-04T23:30:00.000"));
    }
};

int main(int argc, char** argv) {
    // The environment variable alone is not enough: tzset makes the C library read TZ again before
    // QCoreApplication or any test touches local time.
    qputenv("TZ", "America/Sao_Paulo");
    tzset();
    QCoreApplication app(argc, argv);
    TestDateTime test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_date_time.moc"
