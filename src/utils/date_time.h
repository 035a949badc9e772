#pragma once

#include <QString>
#include <QtGlobal>
#include <compare>
#include <optional>

// A calendar date and time to the microsecond, local (wall clock of this
// computer's zone) or UTC. QDateTime keeps milliseconds only, and the backend
// sends microseconds that must survive a read and write-back.
class DateTime {
public:
    enum class Kind { Local, Utc };

    // The Unix epoch, UTC; models only hold values made by the factories below.
    DateTime() = default;

    static DateTime now();  // local
    // Fields out of their range roll over (month 13 is January of the next
    // year, day 0 the last of the previous month); a date beyond about
    // 270,000 years from 1970 throws FormatException.
    static DateTime local(int year, int month, int day, int hour = 0, int minute = 0,
                          int second = 0, int millisecond = 0, int microsecond = 0);
    static DateTime utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                        int millisecond = 0, int microsecond = 0);
    static DateTime fromMicrosecondsSinceEpoch(qint64 us, Kind kind);

    // ISO 8601 reading: strict throws FormatException, tolerant gives no value.
    static DateTime parse(const QString& text);
    static std::optional<DateTime> tryParse(const QString& text);

    // "2025-03-05T09:05:00.000" (+ microseconds when not zero, + "Z" when UTC).
    QString toIso8601String() const;
    // The part before the "T": "yyyy-MM-dd".
    QString toDateString() const;

    // Display texts of the fields as stored, without zone conversion.
    QString formatDate() const;      // "dd/MM/yyyy"
    QString formatDateTime() const;  // "dd/MM/yyyy HH:mm"
    QString formatDayMonth() const;  // "dd/MM"

    Kind kind() const { return m_kind; }
    bool isUtc() const { return m_kind == Kind::Utc; }
    int year() const;
    int month() const;
    int day() const;
    int hour() const;
    int minute() const;
    int second() const;
    int millisecond() const;
    int microsecond() const;
    int weekday() const;  // 1 = Monday ... 7 = Sunday

    qint64 microsecondsSinceEpoch() const;  // the instant
    DateTime toUtc() const;
    DateTime toLocal() const;
    DateTime addMicroseconds(qint64 us) const;
    DateTime addSeconds(qint64 s) const { return addMicroseconds(s * 1'000'000); }
    DateTime addDays(int days) const;  // calendar days on the wall clock of its kind

    // Compare instants.
    bool operator==(const DateTime& other) const;
    std::strong_ordering operator<=>(const DateTime& other) const;

private:
    friend struct DateTimeAccess;
    friend class OptionalDateTime;

    // Wall-clock fields in the value's own kind, microseconds since the epoch
    // read as if those fields were UTC: the instant moved by the offset in
    // force. Offsets are whole seconds, so they are kept as seconds: a
    // DateTime takes 16 bytes, and a shop's 100,000 products hold three each.
    qint64 fields() const { return m_instant + qint64(m_offsetSeconds) * 1'000'000; }
    void setFields(qint64 fields) { m_offsetSeconds = qint32((fields - m_instant) / 1'000'000); }

    // The instant, kept beside the fields: finding it from local fields asks
    // the system's zone rules, too slow to do at every comparison of a sort.
    qint64 m_instant = 0;
    qint32 m_offsetSeconds = 0;
    Kind m_kind = Kind::Utc;
};

static_assert(sizeof(DateTime) == 16);

// Injectable "now" for code whose behaviour depends on the current time.
namespace clock_source {
void setNowForTesting(std::optional<DateTime> fixed);
}
