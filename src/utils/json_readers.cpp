/*
 * Implements the three reading strengths for a backend record's fields and the number parsers they
 * share. Each reader wraps one object and looks keys up through the inherited JsonFieldCursor,
 * whose position carries over between look-ups, so fields read in the reply's order cost about one
 * comparison each. KindReader switches on the JSON kind and falls back to 0, false or none.
 * TextFormReader and StrictReader mostly turn the value into textForm first and parse that text;
 * the strict one throws JsonTypeError or FormatException where the others give none.
 */
#include "utils/json_readers.h"

#include <QVarLengthArray>
#include <charconv>
#include <cmath>
#include <limits>

#include "utils/format_exception.h"
#include "utils/json_type_error.h"

namespace json_read {

QString textForm(const OrderedJson& value) {
    switch (value.type()) {
        case OrderedJson::Type::Null:
            return QStringLiteral("null");
        case OrderedJson::Type::Bool:
            return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        case OrderedJson::Type::Integer:
            return QString::number(value.toInteger());
        case OrderedJson::Type::Double:
            return QString::fromLatin1(json_text::formatDouble(value.toDouble()));
        case OrderedJson::Type::String:
            return value.toString();
        case OrderedJson::Type::Array:
        case OrderedJson::Type::Object:
            return QString::fromUtf8(value.toJson());
    }
    // Reached only for a type() value that no case above names; it gives the empty text.
    return {};
}

namespace {

bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

}  // namespace

std::optional<qint64> parseWholeNumberUntrimmed(QStringView text) {
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    // An empty text or a lone sign has no digits and is unreadable.
    if (i >= text.size()) return std::nullopt;
    // Accumulate toward the sign so that the most negative value fits.
    qint64 result = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        // Digits from other scripts make the text unreadable. Leading zeros are allowed, so "007"
        // reads 7.
        if (!isAsciiDigit(c)) return std::nullopt;
        const int digit = c.unicode() - u'0';
        // Example: "-9223372036854775808" reaches -9223372036854775800 here, then subtracting 8
        // lands exactly on the minimum. "+9223372036854775808" overflows at the final add and
        // gives none.
        if (__builtin_mul_overflow(result, qint64(10), &result)) return std::nullopt;
        if (negative ? __builtin_sub_overflow(result, qint64(digit), &result)
                     : __builtin_add_overflow(result, qint64(digit), &result))
            return std::nullopt;
    }
    return result;
}

std::optional<qint64> parseWholeNumber(QStringView text) {
    // trimmed() drops whitespace at both ends, so " 5 " reads 5 here but none untrimmed.
    return parseWholeNumberUntrimmed(text.trimmed());
}

namespace {

// Power of ten of the leading digit of a well-formed unsigned decimal text,
// plus one: 1 for "5", 3 for "120", 0 for "0.5", -2 for "0.005", 4 for "1e3".
// Saturates far beyond the range of doubles.
qint64 decimalScale(QByteArrayView text) {
    // Called only on the buffer parseDecimalNumber has already checked. That buffer has a
    // lower-case 'e', at least one digit after it, and a mantissa digit, so the text[i] reads
    // below stay in range.
    const qsizetype e = text.indexOf('e');
    const QByteArrayView mantissa = e >= 0 ? text.first(e) : text;
    qint64 exponent = 0;
    if (e >= 0) {
        qsizetype i = e + 1;
        const bool negative = text[i] == '-';
        if (text[i] == '-' || text[i] == '+') ++i;
        for (; i < text.size(); ++i)
            exponent = std::min<qint64>(exponent * 10 + (text[i] - '0'), 1'000'000'000);
        if (negative) exponent = -exponent;
    }
    qsizetype point = mantissa.indexOf('.');
    if (point < 0) point = mantissa.size();
    for (qsizetype i = 0; i < mantissa.size(); ++i) {
        if (mantissa[i] == '.' || mantissa[i] == '0') continue;
        // Digits left of the point count up to it, digits right of it count down. In "0.005" the 5
        // sits at i = 4 with the point at 1, giving -(4 - 1 - 1) = -2. In "120" the 1 at i = 0
        // with the point at 3 gives 3.
        return exponent + (i < point ? point - i : -(i - point - 1));
    }
    // Returned without adding the exponent, so a zero mantissa always scales as deep underflow.
    return std::numeric_limits<qint64>::min();  // all zeros
}

}  // namespace

std::optional<double> parseDecimalNumber(QStringView input) {
    const QStringView text = input.trimmed();
    // Check the form on the UTF-16 text; only ASCII survives, so the bytes
    // handed to from_chars are the same characters.
    QVarLengthArray<char, 64> buffer;
    qsizetype i = 0;
    // Copies a run of ASCII digits into the buffer and moves i past them. The count lets each
    // caller demand at least one digit.
    auto digits = [&]() {
        qsizetype count = 0;
        while (i < text.size() && isAsciiDigit(text[i])) {
            buffer.append(char(text[i].unicode()));
            ++i;
            ++count;
        }
        return count;
    };
    // The sign stays out of the buffer and is applied at the end, so from_chars and decimalScale
    // see only an unsigned form.
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    qsizetype mantissaDigits = digits();
    // mantissaDigits counts digits on both sides of the point, so ".5" and "5." pass and only a
    // bare "." is refused.
    if (i < text.size() && text[i] == u'.') {
        buffer.append('.');
        ++i;
        mantissaDigits += digits();
    }
    if (mantissaDigits == 0) return std::nullopt;
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        // An upper-case 'E' is stored as 'e', the only letter decimalScale looks for.
        buffer.append('e');
        ++i;
        if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
            buffer.append(char(text[i].unicode()));
            ++i;
        }
        // "1e" and "1e+" are refused because an exponent needs a digit.
        if (digits() == 0) return std::nullopt;
    }
    // Any leftover character, such as the comma of "19,9" or a second point, makes the whole text
    // unreadable.
    if (i != text.size()) return std::nullopt;

    const char* begin = buffer.constData();
    const char* end = begin + buffer.size();
    double value = 0;
    const auto result = std::from_chars(begin, end, value);
    if (result.ec == std::errc::result_out_of_range) {
        // from_chars leaves the value untouched: give an infinity on overflow
        // and 0 on underflow, as strtod would.
        value = decimalScale(QByteArrayView(begin, end)) > 0 ? HUGE_VAL : 0.0;
    } else if (result.ec != std::errc() || result.ptr != end) {
        // Other errors, or a parse that stops short of the checked text, also count as unreadable.
        return std::nullopt;
    }
    // Negating after the parse turns "-0" into -0.0 and "-1e400" into minus infinity.
    return negative ? -value : value;
}

bool isOneOrTrue(const OrderedJson& value) {
    switch (value.type()) {
        case OrderedJson::Type::Bool:
            return value.toBool();
        case OrderedJson::Type::Integer:
            return value.toInteger() == 1;
        case OrderedJson::Type::String:
            // Only the exact text "1" counts: " 1" and "true" as texts read false, and so does the
            // real 1.0.
            return value.toString() == u"1";
        default:
            return false;
    }
}

double realByKind(const OrderedJson& value) {
    switch (value.type()) {
        case OrderedJson::Type::Integer:
        case OrderedJson::Type::Double:
            return value.toDouble();
        case OrderedJson::Type::String:
            // An unreadable text reads 0, the same as a missing value; an overflowing one reads as
            // an infinity.
            return parseDecimalNumber(value.toString()).value_or(0.0);
        default:
            return 0.0;
    }
}

}  // namespace json_read

// ---------------------------------------------------------------------------

JsonFieldCursor::JsonFieldCursor(const OrderedJson& object) : m_members(object.members()) {}

namespace {

// Keys are short and mostly differ in length: compared here without a call.
bool sameKey(const QString& key, QLatin1StringView wanted) {
    // Compares UTF-16 units against Latin-1 bytes one to one, so a key holding a character above
    // U+00FF never matches.
    const qsizetype n = key.size();
    if (n != wanted.size()) return false;
    const QChar* a = key.constData();
    const char* b = wanted.data();
    for (qsizetype i = 0; i < n; ++i)
        if (a[i].unicode() != static_cast<unsigned char>(b[i])) return false;
    return true;
}

}  // namespace

const OrderedJson* JsonFieldCursor::find(const char* key) {
    // m_members refers to the object's member list, so the cursor must not outlive the object it
    // was built on.
    const qsizetype count = m_members.size();
    if (count == 0) return nullptr;
    const QLatin1StringView wanted(key);
    // The same key twice in a row (a presence test, then the read).
    if (m_next > 0 && m_next <= count && sameKey(m_members[m_next - 1].first, wanted))
        return &m_members[m_next - 1].second;
    // The search starts at m_next and wraps once, comparing each member at most once per call.
    // With keys a, b, c and m_next 2, looking up "a" checks c, then a, and leaves m_next at 1.
    // When a key is listed twice, the cursor's position decides which one is returned.
    qsizetype index = m_next < count ? m_next : 0;
    for (qsizetype step = 0; step < count; ++step) {
        const OrderedJsonMember& member = m_members[index];
        if (sameKey(member.first, wanted)) {
            m_next = index + 1;
            return &member.second;
        }
        if (++index == count) index = 0;
    }
    // A miss leaves m_next where it was.
    return nullptr;
}

const OrderedJson* JsonFieldCursor::present(const char* key) {
    const OrderedJson* value = find(key);
    // Readers that use present() treat null like a missing key; those that use find() see the null
    // value itself.
    return value && !value->isNull() ? value : nullptr;
}

// ---------------------------------------------------------------------------

namespace {

qint64 integerByKind(const OrderedJson& value, KindReader::Blanks blanks) {
    switch (value.type()) {
        case OrderedJson::Type::Integer:
            return value.toInteger();
        case OrderedJson::Type::Double: {
            // trunc cuts toward zero: 3.9 gives 3 and -3.9 gives -3.
            const double d = std::trunc(value.toDouble());
            // Out-of-range reals have no integer to truncate to.
            if (!(d >= -9.2e18 && d <= 9.2e18)) return 0;
            // ±9.2e18 lies inside ±2^63 (about 9.223e18), so this cast cannot overflow. NaN fails
            // both comparisons above and also gives 0.
            return qint64(d);
        }
        case OrderedJson::Type::String: {
            const QString& text = value.toString();
            // With Blanks::Keep, " 5 " reads 0 rather than 5.
            const auto parsed = blanks == KindReader::Blanks::Trim
                                    ? json_read::parseWholeNumber(text)
                                    : json_read::parseWholeNumberUntrimmed(text);
            return parsed.value_or(0);
        }
        default:
            return 0;
    }
}

}  // namespace

qint64 KindReader::integer(const char* key, Blanks blanks) {
    const OrderedJson* value = find(key);
    // A null value also gives 0, through the default case of integerByKind.
    return value ? integerByKind(*value, blanks) : 0;
}

std::optional<qint64> KindReader::optionalInteger(const char* key) {
    const OrderedJson* value = present(key);
    if (!value) return std::nullopt;
    // Always trims. A present but unreadable text gives 0, not none.
    return integerByKind(*value, Blanks::Trim);
}

double KindReader::real(const char* key) {
    const OrderedJson* value = find(key);
    return value ? json_read::realByKind(*value) : 0.0;
}

std::optional<double> KindReader::optionalReal(const char* key) {
    const OrderedJson* value = present(key);
    if (!value) return std::nullopt;
    // Null gives none here but 0 in real().
    return json_read::realByKind(*value);
}

QString KindReader::text(const char* key) {
    const OrderedJson* value = present(key);
    if (!value) return QString();
    // A text is returned as stored, blanks kept; other kinds come back as their text form, so 5.0
    // reads "5.0".
    if (value->isString()) return value->toString();
    return json_read::textForm(*value);
}

bool KindReader::flag(const char* key) {
    const OrderedJson* value = find(key);
    if (!value) return false;
    switch (value->type()) {
        case OrderedJson::Type::Bool:
            return value->toBool();
        case OrderedJson::Type::Integer:
            return value->toInteger() == 1;
        case OrderedJson::Type::String: {
            // Case and surrounding blanks are dropped, so " TRUE " and "Yes" read true; "false",
            // "0" and any other text read false.
            const QString text = value->toString().trimmed().toLower();
            return text == u"true" || text == u"1" || text == u"yes";
        }
        default:
            return false;
    }
}

namespace {

// The text without blanks around it; the stored text itself (no copy) when
// it has none.
QString trimmedText(const QString& text) {
    const QStringView trimmed = QStringView(text).trimmed();
    // Trimming only removes characters, so an unchanged size means nothing was removed.
    return trimmed.size() == text.size() ? text : trimmed.toString();
}

// "yyyy-MM-dd" exactly: read alone it is the same local midnight as with a
// time of 00:00:00 after it.
bool isPlainDate(const QString& text) {
    // Checks only where the digits and dashes sit, not whether month or day are in range; the
    // parse decides that.
    if (text.size() != 10 || text[4] != u'-' || text[7] != u'-') return false;
    for (const qsizetype i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (text[i] < u'0' || text[i] > u'9') return false;
    return true;
}

}  // namespace

std::optional<DateTime> KindReader::date(const char* key) {
    const OrderedJson* value = find(key);
    if (!value || !value->isString()) return std::nullopt;
    const QString& stored = value->toString();
    // The common case comes first: an exact date is parsed without trimming or copying.
    if (isPlainDate(stored)) return DateTime::tryParse(stored);
    // Only reached when the stored text is not exactly a plain date, either because of blanks
    // around it or because it has some other form.
    const QString text = trimmedText(stored);
    if (text.isEmpty()) return std::nullopt;
    // The time added makes any text that already has one unreadable.
    if (isPlainDate(text)) return DateTime::tryParse(text);
    return DateTime::tryParse(text + QStringLiteral("T00:00:00"));
}

std::optional<DateTime> KindReader::dateTime(const char* key) {
    const OrderedJson* value = find(key);
    if (!value || !value->isString()) return std::nullopt;
    const QString& stored = value->toString();
    // A text that neither starts nor ends with a blank is parsed as stored, which avoids the copy
    // trimming would make.
    if (!stored.isEmpty() && !stored.front().isSpace() && !stored.back().isSpace())
        return DateTime::tryParse(stored);
    const QString text = trimmedText(stored);
    // A text of blanks alone gives none without a parse attempt.
    if (text.isEmpty()) return std::nullopt;
    return DateTime::tryParse(text);
}

// ---------------------------------------------------------------------------

std::optional<QString> TextFormReader::text(const char* key) {
    const OrderedJson* value = present(key);
    if (!value) return std::nullopt;
    // Any present value, even a list or object, is given as its text form; only null and missing
    // give none.
    return json_read::textForm(*value);
}

std::optional<qint64> TextFormReader::integer(const char* key) {
    const OrderedJson* value = present(key);
    if (!value) return std::nullopt;
    if (value->isInteger()) return value->toInteger();
    // The text is trimmed: " 7 " reads 7, while "7.0" and "7e0" give none.
    if (value->isString()) return json_read::parseWholeNumber(value->toString());
    // A real's text form always has a fraction or an exponent, and other kinds
    // never read as a number.
    return std::nullopt;
}

std::optional<double> TextFormReader::real(const char* key) {
    const OrderedJson* value = present(key);
    if (!value) return std::nullopt;
    // A JSON number is taken directly; a boolean, list or object gives none rather than 0.
    if (value->isNumber()) return value->toDouble();
    if (value->isString()) return json_read::parseDecimalNumber(value->toString());
    return std::nullopt;
}

std::optional<Money> TextFormReader::money(const char* key) {
    const std::optional<double> amount = real(key);
    if (!amount) return std::nullopt;
    return Money::fromDouble(*amount);
}

std::optional<DateTime> TextFormReader::dateTime(const char* key) {
    const OrderedJson* value = present(key);
    if (!value) return std::nullopt;
    // The text form is used, so a JSON number is also passed to the parser, as its digits.
    return DateTime::tryParse(json_read::textForm(*value));
}

DateTime TextFormReader::dateTimeOrNow(const char* key) {
    if (auto parsed = dateTime(key)) return *parsed;
    // Each missing or unreadable date reads the clock again, so two such fields in one record can
    // differ.
    return DateTime::now();
}

bool TextFormReader::flag(const char* key) {
    const OrderedJson* value = find(key);
    // Uses find(), but a null reaches the default case of isOneOrTrue and reads false, the same as
    // missing.
    return value && json_read::isOneOrTrue(*value);
}

// ---------------------------------------------------------------------------

namespace {

[[noreturn]] void throwKind(const char* key, const OrderedJson* value, const char* expected) {
    // A missing key and a JSON null are both reported with the type "Null".
    throw JsonTypeError(QLatin1StringView(key), value ? value->typeName() : QStringLiteral("Null"),
                        QLatin1StringView(expected));
}

[[noreturn]] void throwFormat(const char* key, const char* what) {
    throw FormatException(
        QStringLiteral("\"%1\" is not %2").arg(QLatin1StringView(key), QLatin1StringView(what)));
}

// The message quotes the key, for example "\"id\" is not a whole number".
qint64 wholeNumberText(const char* key, const OrderedJson& value) {
    if (value.isInteger()) return value.toInteger();
    // Other kinds go through their text form: the text " 7 " reads 7, while the real 7.0 has the
    // text "7.0" and throws.
    const auto parsed = json_read::parseWholeNumber(json_read::textForm(value));
    if (!parsed) throwFormat(key, "a whole number");
    return *parsed;
}

}  // namespace

QString StrictReader::requiredString(const char* key) {
    const OrderedJson* value = present(key);
    // throwKind never returns, so the read below runs only on a string. Null and missing both
    // throw here.
    if (!value || !value->isString()) throwKind(key, value, "String");
    return value->toString();
}

std::optional<QString> StrictReader::optionalString(const char* key) {
    const OrderedJson* value = present(key);
    if (!value) return std::nullopt;
    // Null or missing gives none, but any other non-text kind throws, a number included.
    if (!value->isString()) throwKind(key, value, "String?");
    return value->toString();
}

qint64 StrictReader::requiredInteger(const char* key) {
    const OrderedJson* value = present(key);
    // A real such as 10.0 and a text such as "10" both throw.
    if (!value || !value->isInteger()) throwKind(key, value, "int");
    return value->toInteger();
}

std::optional<qint64> StrictReader::optionalInteger(const char* key) {
    const OrderedJson* value = present(key);
    if (!value) return std::nullopt;
    if (!value->isInteger()) throwKind(key, value, "int?");
    return value->toInteger();
}

qint64 StrictReader::requiredWholeNumberText(const char* key) {
    const OrderedJson* value = present(key);
    // Missing or null throws FormatException here, not JsonTypeError.
    if (!value) throwFormat(key, "a whole number");
    return wholeNumberText(key, *value);
}

std::optional<qint64> StrictReader::optionalWholeNumberText(const char* key) {
    const OrderedJson* value = present(key);
    if (!value) return std::nullopt;
    return wholeNumberText(key, *value);
}

double StrictReader::realText(const char* key, double fallback) {
    const OrderedJson* value = present(key);
    // Null counts as missing and gives the fallback; a present value that does not read throws.
    if (!value) return fallback;
    if (value->isNumber()) return value->toDouble();
    // A boolean reaches the parser as "true" and a list as JSON text, so both throw
    // FormatException.
    const auto parsed = json_read::parseDecimalNumber(json_read::textForm(*value));
    if (!parsed) throwFormat(key, "a number");
    return *parsed;
}

std::optional<DateTime> StrictReader::optionalDateTimeString(const char* key) {
    const OrderedJson* value = present(key);
    if (!value) return std::nullopt;
    if (!value->isString()) throwKind(key, value, "String?");
    auto parsed = DateTime::tryParse(value->toString());
    // A present text that does not parse throws here, where TextFormReader would give none.
    if (!parsed) throwFormat(key, "a date-time");
    return parsed;
}

std::optional<DateTime> StrictReader::optionalDateTimeText(const char* key) {
    const OrderedJson* value = present(key);
    if (!value) return std::nullopt;
    // Unlike optionalDateTimeString, any kind is tried here, a number as its digits.
    auto parsed = DateTime::tryParse(json_read::textForm(*value));
    if (!parsed) throwFormat(key, "a date-time");
    return parsed;
}

DateTime StrictReader::requiredDateTimeText(const char* key) {
    auto parsed = optionalDateTimeText(key);
    // A none here can only mean missing or null, because an unreadable value has already thrown
    // inside optionalDateTimeText.
    if (!parsed) throwFormat(key, "a date-time");
    return *parsed;
}
