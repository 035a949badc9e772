#include "utils/date_time.h"

#include <QDateTime>
#include <QRegularExpression>
#include <array>
#include <chrono>
#include <cstdlib>
#include <string>

#include "utils/format_exception.h"

namespace {

constexpr qint64 kUsPerMs = 1'000;
constexpr qint64 kUsPerSecond = 1'000'000;
constexpr qint64 kUsPerMinute = 60 * kUsPerSecond;
constexpr qint64 kUsPerHour = 60 * kUsPerMinute;
constexpr qint64 kUsPerDay = 24 * kUsPerHour;
// The backend's values and every date the program makes lie well inside this
// range (about 273,000 years either side of 1970); beyond it a read fails.
constexpr qint64 kMaxAbsUs = 8'640'000'000'000'000'000;
constexpr qint64 kMaxAbsDays = kMaxAbsUs / kUsPerDay;

std::optional<DateTime> g_fixedNow;

qint64 floorDiv(qint64 a, qint64 b) {
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

qint64 floorMod(qint64 a, qint64 b) {
    return a - floorDiv(a, b) * b;
}

// Proleptic Gregorian calendar with a year 0, as ISO 8601 counts; QDate has no
// year 0, so it cannot serve for the fields.
qint64 daysFromCivil(qint64 y, qint64 m, qint64 d) {
    y -= m <= 2 ? 1 : 0;
    const qint64 era = floorDiv(y, 400);
    const qint64 yoe = y - era * 400;
    const qint64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

struct Civil {
    qint64 year;
    int month;
    int day;
};

Civil civilFromDays(qint64 z) {
    z += 719468;
    const qint64 era = floorDiv(z, 146097);
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    const int d = int(doy - (153 * mp + 2) / 5 + 1);
    const int m = int(mp < 10 ? mp + 3 : mp - 9);
    return {yoe + era * 400 + (m <= 2 ? 1 : 0), m, d};
}

// Fields out of their range roll over into the next larger unit (month 13 is
// January of the next year, hour 24 the next day's midnight). Gives no value
// when the result lies outside the supported range.
std::optional<qint64> fieldsToMicros(qint64 year, qint64 month, qint64 day, qint64 hour,
                                     qint64 minute, qint64 second, qint64 ms, qint64 us) {
    if (std::llabs(year) > 400'000) return std::nullopt;
    year += floorDiv(month - 1, 12);
    month = floorMod(month - 1, 12) + 1;
    const qint64 days = daysFromCivil(year, month, 1) + (day - 1);
    if (std::llabs(days) > kMaxAbsDays + 1) return std::nullopt;
    // Each of the smaller fields is bounded by its caller (two digits, or an int).
    const qint64 rest =
        hour * kUsPerHour + minute * kUsPerMinute + second * kUsPerSecond + ms * kUsPerMs + us;
    qint64 total = 0;
    if (__builtin_add_overflow(days * kUsPerDay, rest, &total)) return std::nullopt;
    if (std::llabs(total) > kMaxAbsUs + kUsPerDay) return std::nullopt;
    return total;
}

// Offset of this computer's zone from UTC at an instant, as the system's
// zone rules give it, in seconds. Slow: each call goes through QDateTime and
// the C library's zone machinery.
int systemOffsetAtMs(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).offsetFromUtc();
}

// A large reply carries tens of thousands of local times, nearly all on a few
// days: the offsets found for a UTC day are kept, with the one moment in that
// day when the offset changes, if it does. The C library reads the zone anew
// only when TZ changes, so the kept offsets are dropped at that point too.
class LocalOffsetCache {
public:
    // This thread's cache, checked against the current TZ.
    static LocalOffsetCache& current() {
        thread_local LocalOffsetCache cache;
        cache.revalidate();
        return cache;
    }

    qint64 offsetAt(qint64 instantUs) {
        const qint64 ms = floorDiv(instantUs, kUsPerMs);
        const qint64 day = floorDiv(ms, kMsPerDay);
        Day& entry = m_days[size_t(floorMod(day, kSlots))];
        if (!entry.filled || entry.day != day) fill(entry, day);
        return qint64(ms < entry.changeAtMs ? entry.before : entry.after) * kUsPerSecond;
    }

private:
    static constexpr qint64 kMsPerDay = kUsPerDay / kUsPerMs;
    static constexpr qint64 kSlots = 64;

    struct Day {
        bool filled = false;
        qint64 day = 0;
        qint64 changeAtMs = 0;  // first millisecond with `after`
        int before = 0;
        int after = 0;
    };

    void revalidate() {
        const char* tz = std::getenv("TZ");
        const bool tzSet = tz != nullptr;
        if (tzSet == m_tzSet && (!tzSet || m_tz == tz)) return;
        m_tzSet = tzSet;
        m_tz = tzSet ? std::string(tz) : std::string();
        for (Day& entry : m_days) entry.filled = false;
    }

    // Zone rules change the offset at most once a day: when the offsets at the
    // two ends differ, the change is found by halving, to the millisecond.
    static void fill(Day& entry, qint64 day) {
        qint64 low = day * kMsPerDay;
        qint64 high = low + kMsPerDay;
        const int before = systemOffsetAtMs(low);
        entry.filled = true;
        entry.day = day;
        entry.before = before;
        if (systemOffsetAtMs(high) == before) {
            entry.after = before;
            entry.changeAtMs = high;
            return;
        }
        while (high - low > 1) {
            const qint64 middle = low + (high - low) / 2;
            if (systemOffsetAtMs(middle) == before)
                low = middle;
            else
                high = middle;
        }
        entry.changeAtMs = high;
        entry.after = systemOffsetAtMs(high);
    }

    std::array<Day, kSlots> m_days{};
    bool m_tzSet = false;
    std::string m_tz;
};

qint64 localOffsetAt(qint64 instantUs) {
    return LocalOffsetCache::current().offsetAt(instantUs);
}

struct LocalInstant {
    qint64 instant;
    // Whether the wall clock shows the fields at that instant: not so for a
    // time skipped by a change of offset.
    bool shown;
};

LocalInstant localFieldsToInstant(qint64 fields) {
    LocalOffsetCache& zone = LocalOffsetCache::current();
    const qint64 first = zone.offsetAt(fields);
    const qint64 second = zone.offsetAt(fields - first);
    if (first == second) return {fields - first, true};
    const qint64 third = zone.offsetAt(fields - second);
    if (third == second) return {fields - second, true};
    // A wall-clock time skipped by a daylight-saving change: read it with the
    // offset in force before the change, as the clock would have shown it.
    return {fields - std::min(first, second), false};
}

}  // namespace

// Builds values whose fields and instant are both known already.
struct DateTimeAccess {
    static DateTime local(qint64 fields, LocalInstant at) {
        if (!at.shown)
            return DateTime::fromMicrosecondsSinceEpoch(at.instant, DateTime::Kind::Local);
        DateTime result;
        result.m_kind = DateTime::Kind::Local;
        result.m_instant = at.instant;
        result.setFields(fields);
        return result;
    }
};

namespace {

DateTime makeOrThrow(std::optional<qint64> fields, DateTime::Kind kind, const char* what) {
    if (!fields) throw FormatException(QString::fromLatin1(what));
    if (kind == DateTime::Kind::Utc) return DateTime::fromMicrosecondsSinceEpoch(*fields, kind);
    return DateTimeAccess::local(*fields, localFieldsToInstant(*fields));
}

// Writes `value` (not negative) in at least `width` digits, zeros in front.
char16_t* writeDigits(char16_t* out, qint64 value, int width) {
    char16_t digits[20];
    int count = 0;
    do {
        digits[count++] = char16_t(u'0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (int i = count; i < width; ++i) *out++ = u'0';
    while (count > 0) *out++ = digits[--count];
    return out;
}

QString pad(qint64 value, int width) {
    char16_t buffer[24];
    return QString(reinterpret_cast<const QChar*>(buffer),
                   writeDigits(buffer, value, width) - buffer);
}

// Two digits of a value from 0 to 99.
char16_t* writeTwo(char16_t* out, qint64 value) {
    out[0] = char16_t(u'0' + value / 10);
    out[1] = char16_t(u'0' + value % 10);
    return out + 2;
}

// "yyyy-MM-dd", with a sign and six digits outside years 0 to 9999.
char16_t* writeDate(char16_t* out, qint64 year, int month, int day) {
    if (year >= 0 && year <= 9999) {
        out = writeTwo(writeTwo(out, year / 100), year % 100);
    } else {
        *out++ = year < 0 ? u'-' : u'+';
        out = writeDigits(out, std::llabs(year), 6);
    }
    *out++ = u'-';
    out = writeTwo(out, month);
    *out++ = u'-';
    return writeTwo(out, day);
}

std::optional<DateTime> fromParsedFields(std::optional<qint64> fields, bool utc) {
    if (!fields) return std::nullopt;
    if (utc) {
        if (std::llabs(*fields) > kMaxAbsUs) return std::nullopt;
        return DateTime::fromMicrosecondsSinceEpoch(*fields, DateTime::Kind::Utc);
    }
    const LocalInstant at = localFieldsToInstant(*fields);
    if (std::llabs(at.instant) > kMaxAbsUs) return std::nullopt;
    return DateTimeAccess::local(*fields, at);
}

std::optional<DateTime> parseIsoByPattern(const QString& text) {
    static const QRegularExpression re(QRegularExpression::anchoredPattern(
        QStringLiteral("([+-]?[0-9]{4,6})-?([0-9]{2})-?([0-9]{2})"
                       "(?:[T ]([0-9]{2})(?::?([0-9]{2})(?::?([0-9]{2})(?:[.,]([0-9]+))?)?)?"
                       "([zZ]|([+-])([0-9]{2})(?::?([0-9]{2}))?)?)?")));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch()) return std::nullopt;

    auto number = [&m](int group) -> qint64 {
        const QStringView captured = m.capturedView(group);
        return captured.isEmpty() ? 0 : captured.toLongLong();
    };
    qint64 us = 0;
    const QStringView fraction = m.capturedView(7);
    // Digits past the microsecond are dropped, not rounded.
    for (int i = 0; i < 6; ++i) {
        us = us * 10 + (i < fraction.size() ? fraction[i].unicode() - u'0' : 0);
    }
    qint64 minute = number(5);
    const bool utc = m.capturedLength(8) > 0;
    if (utc && m.capturedLength(9) > 0) {
        const qint64 sign = m.capturedView(9) == u"-" ? -1 : 1;
        minute -= sign * (number(10) * 60 + number(11));
    }
    return fromParsedFields(
        fieldsToMicros(number(1), number(2), number(3), number(4), minute, number(6), 0, us), utc);
}

// The forms the backend sends ("2025-03-05", "2025-03-05 10:20:30",
// "2025-03-05T10:20:30.123456Z", "...+02:00"), read without the pattern.
// Gives false for anything else, which the pattern then decides: every text
// taken here is one the pattern matches with the same groups.
bool parseCommonForm(QStringView text, std::optional<DateTime>& result) {
    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();
    auto digit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    // Two digits at `at`, or -1.
    auto two = [&](const char16_t* at) -> int {
        if (end - at < 2 || !digit(at[0]) || !digit(at[1])) return -1;
        return (at[0] - u'0') * 10 + (at[1] - u'0');
    };
    if (end - p < 10) return false;
    for (int i = 0; i < 4; ++i)
        if (!digit(p[i])) return false;
    if (p[4] != u'-' || p[7] != u'-') return false;
    const int year =
        (p[0] - u'0') * 1000 + (p[1] - u'0') * 100 + (p[2] - u'0') * 10 + (p[3] - u'0');
    const int month = two(p + 5);
    const int day = two(p + 8);
    if (month < 0 || day < 0) return false;
    p += 10;
    if (p == end) {
        result = fromParsedFields(fieldsToMicros(year, month, day, 0, 0, 0, 0, 0), false);
        return true;
    }
    if (end - p < 9 || (p[0] != u'T' && p[0] != u' ') || p[3] != u':' || p[6] != u':') return false;
    const int hour = two(p + 1);
    qint64 minute = two(p + 4);
    const int second = two(p + 7);
    if (hour < 0 || minute < 0 || second < 0) return false;
    p += 9;
    qint64 us = 0;
    if (p != end && (*p == u'.' || *p == u',')) {
        ++p;
        const char16_t* const digits = p;
        while (p != end && digit(*p)) ++p;
        if (p == digits) return false;
        // Digits past the microsecond are dropped, not rounded.
        for (int i = 0; i < 6; ++i) us = us * 10 + (digits + i < p ? digits[i] - u'0' : 0);
    }
    bool utc = false;
    if (p != end && (*p == u'Z' || *p == u'z')) {
        utc = true;
        ++p;
    } else if (p != end && (*p == u'+' || *p == u'-')) {
        const qint64 sign = *p == u'-' ? -1 : 1;
        const int hours = two(p + 1);
        if (hours < 0) return false;
        p += 3;
        int minutes = 0;
        if (p != end) {
            if (*p == u':') ++p;
            minutes = two(p);
            if (minutes < 0) return false;
            p += 2;
        }
        utc = true;
        minute -= sign * (hours * 60 + minutes);
    }
    if (p != end) return false;
    result = fromParsedFields(fieldsToMicros(year, month, day, hour, minute, second, 0, us), utc);
    return true;
}

std::optional<DateTime> parseIso(const QString& text) {
    std::optional<DateTime> result;
    if (parseCommonForm(text, result)) return result;
    return parseIsoByPattern(text);
}

}  // namespace

namespace clock_source {
void setNowForTesting(std::optional<DateTime> fixed) {
    g_fixedNow = fixed;
}
}  // namespace clock_source

DateTime DateTime::now() {
    if (g_fixedNow) return g_fixedNow->toLocal();
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    const qint64 us = std::chrono::duration_cast<std::chrono::microseconds>(sinceEpoch).count();
    return fromMicrosecondsSinceEpoch(us, Kind::Local);
}

DateTime DateTime::local(int year, int month, int day, int hour, int minute, int second,
                         int millisecond, int microsecond) {
    return makeOrThrow(
        fieldsToMicros(year, month, day, hour, minute, second, millisecond, microsecond),
        Kind::Local, "Date out of range");
}

DateTime DateTime::utc(int year, int month, int day, int hour, int minute, int second,
                       int millisecond, int microsecond) {
    return makeOrThrow(
        fieldsToMicros(year, month, day, hour, minute, second, millisecond, microsecond), Kind::Utc,
        "Date out of range");
}

DateTime DateTime::fromMicrosecondsSinceEpoch(qint64 us, Kind kind) {
    DateTime result;
    result.m_kind = kind;
    result.m_instant = us;
    result.setFields(kind == Kind::Utc ? us : us + localOffsetAt(us));
    return result;
}

DateTime DateTime::parse(const QString& text) {
    std::optional<DateTime> value = parseIso(text);
    if (!value) throw FormatException(QStringLiteral("Invalid date format\n") + text);
    return *value;
}

std::optional<DateTime> DateTime::tryParse(const QString& text) {
    return parseIso(text);
}

QString DateTime::toIso8601String() const {
    const Civil date = civilFromDays(floorDiv(fields(), kUsPerDay));
    const qint64 inDay = floorMod(fields(), kUsPerDay);
    char16_t buffer[48];
    char16_t* p = writeDate(buffer, date.year, date.month, date.day);
    *p++ = u'T';
    p = writeTwo(p, inDay / kUsPerHour);
    *p++ = u':';
    p = writeTwo(p, inDay / kUsPerMinute % 60);
    *p++ = u':';
    p = writeTwo(p, inDay / kUsPerSecond % 60);
    *p++ = u'.';
    const qint64 millis = inDay / kUsPerMs % 1000;
    *p++ = char16_t(u'0' + millis / 100);
    p = writeTwo(p, millis % 100);
    const qint64 micros = inDay % kUsPerMs;
    if (micros != 0) {
        *p++ = char16_t(u'0' + micros / 100);
        p = writeTwo(p, micros % 100);
    }
    if (isUtc()) *p++ = u'Z';
    return QString(reinterpret_cast<const QChar*>(buffer), p - buffer);
}

QString DateTime::toDateString() const {
    const Civil date = civilFromDays(floorDiv(fields(), kUsPerDay));
    char16_t buffer[24];
    const char16_t* end = writeDate(buffer, date.year, date.month, date.day);
    return QString(reinterpret_cast<const QChar*>(buffer), end - buffer);
}

QString DateTime::formatDate() const {
    return pad(day(), 2) + u'/' + pad(month(), 2) + u'/' + QString::number(year());
}

QString DateTime::formatDateTime() const {
    return formatDate() + u' ' + pad(hour(), 2) + u':' + pad(minute(), 2);
}

QString DateTime::formatDayMonth() const {
    return pad(day(), 2) + u'/' + pad(month(), 2);
}

int DateTime::year() const {
    return int(civilFromDays(floorDiv(fields(), kUsPerDay)).year);
}
int DateTime::month() const {
    return civilFromDays(floorDiv(fields(), kUsPerDay)).month;
}
int DateTime::day() const {
    return civilFromDays(floorDiv(fields(), kUsPerDay)).day;
}
int DateTime::hour() const {
    return int(floorMod(fields(), kUsPerDay) / kUsPerHour);
}
int DateTime::minute() const {
    return int(floorMod(fields(), kUsPerHour) / kUsPerMinute);
}
int DateTime::second() const {
    return int(floorMod(fields(), kUsPerMinute) / kUsPerSecond);
}
int DateTime::millisecond() const {
    return int(floorMod(fields(), kUsPerSecond) / kUsPerMs);
}
int DateTime::microsecond() const {
    return int(floorMod(fields(), kUsPerMs));
}

int DateTime::weekday() const {
    // 1970-01-01 was a Thursday.
    return int(floorMod(floorDiv(fields(), kUsPerDay) + 3, 7)) + 1;
}

qint64 DateTime::microsecondsSinceEpoch() const {
    return m_instant;
}

DateTime DateTime::toUtc() const {
    return fromMicrosecondsSinceEpoch(microsecondsSinceEpoch(), Kind::Utc);
}

DateTime DateTime::toLocal() const {
    return fromMicrosecondsSinceEpoch(microsecondsSinceEpoch(), Kind::Local);
}

DateTime DateTime::addMicroseconds(qint64 us) const {
    return fromMicrosecondsSinceEpoch(microsecondsSinceEpoch() + us, m_kind);
}

DateTime DateTime::addDays(int days) const {
    const qint64 moved = fields() + qint64(days) * kUsPerDay;
    if (m_kind == Kind::Utc) return fromMicrosecondsSinceEpoch(moved, m_kind);
    return DateTimeAccess::local(moved, localFieldsToInstant(moved));
}

bool DateTime::operator==(const DateTime& other) const {
    return microsecondsSinceEpoch() == other.microsecondsSinceEpoch();
}

std::strong_ordering DateTime::operator<=>(const DateTime& other) const {
    return microsecondsSinceEpoch() <=> other.microsecondsSinceEpoch();
}
