#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

#include "utils/date_time.h"
#include "utils/money.h"
#include "utils/ordered_json.h"

// The backend is loosely typed: the same field may come as 5, 5.0, "5", " 5 ",
// null or not at all, depending on the endpoint. Each record is read at one of
// three strengths, and each strength is written once here:
//
//  - KindReader: by JSON kind, never fails; unreadable values take fixed
//    fallbacks (products, category and grid ids).
//  - TextFormReader: turns the value into its text form first, then reads that
//    text, so a JSON 5.0 in an integer field is unreadable; never fails
//    (sales, payments, sale lines, customers, credit).
//  - StrictReader: a value of the wrong kind or an unreadable text throws
//    (users, companies, stock movements, timestamps of categories and grids,
//    grid values).
//
// The readers walk the object's members with a cursor that starts where the
// previous look-up ended: replies list their keys in one fixed order, so
// reading the fields in that order touches each member about once.

namespace json_read {

// The value as text: a text unchanged, an integer in decimal, a real in its
// shortest round-trip form with a fraction ("5.0", "379.9"), true/false,
// "null", and lists and objects as compact JSON.
QString textForm(const OrderedJson& value);

// Optional sign and decimal digits, blanks around ignored; none on anything
// else or on overflow.
std::optional<qint64> parseWholeNumber(QStringView text);
// As parseWholeNumber, but blanks make the text unreadable.
std::optional<qint64> parseWholeNumberUntrimmed(QStringView text);
// Optional sign, digits with an optional fraction after a point, optional
// exponent, blanks around ignored ("19.9", "-3", "1e3", ".5"); a decimal comma
// or anything else gives none. Overflow gives an infinity.
std::optional<double> parseDecimalNumber(QStringView text);

// Whether `value` is JSON true, the integer 1 or the text "1".
bool isOneOrTrue(const OrderedJson& value);

// A number as a double, a text by parseDecimalNumber; anything else (and an
// unreadable text) 0.
double realByKind(const OrderedJson& value);

}  // namespace json_read

// Key look-up shared by the three readers.
class JsonFieldCursor {
public:
    explicit JsonFieldCursor(const OrderedJson& object);

    // The member's value, or nullptr when the key is absent; no copy.
    const OrderedJson* find(const char* key);
    // As find(), and also nullptr when the value is JSON null.
    const OrderedJson* present(const char* key);

private:
    const QList<OrderedJsonMember>& m_members;
    qsizetype m_next = 0;
};

// Reads by JSON kind and never fails.
class KindReader : public JsonFieldCursor {
public:
    using JsonFieldCursor::JsonFieldCursor;

    enum class Blanks { Trim, Keep };

    // Integer unchanged; real truncated toward zero; text as a whole decimal
    // number (trimmed unless told otherwise); anything else, null and missing 0.
    qint64 integer(const char* key, Blanks blanks = Blanks::Trim);
    // As integer(), but missing or null gives none.
    std::optional<qint64> optionalInteger(const char* key);
    // Real unchanged, integer converted, text by parseDecimalNumber; else 0.
    double real(const char* key);
    // As real(), but missing or null gives none.
    std::optional<double> optionalReal(const char* key);
    // Text unchanged (not trimmed); other values their text form; null and
    // missing the empty text.
    QString text(const char* key);
    // JSON true/false; the integer 1; the texts "true", "1", "yes" in any case
    // with blanks around. Everything else (the real 1.0 too) is false.
    bool flag(const char* key);
    // A date "yyyy-MM-dd" (trimmed) read as local midnight; a value that
    // already carries a time of day, or anything else, gives none.
    std::optional<DateTime> date(const char* key);
    // A trimmed ISO-8601 text; anything else gives none.
    std::optional<DateTime> dateTime(const char* key);
};

// Reads the value's text form with fixed fallbacks and never fails.
// Null counts as missing everywhere.
class TextFormReader : public JsonFieldCursor {
public:
    using JsonFieldCursor::JsonFieldCursor;

    std::optional<QString> text(const char* key);
    std::optional<qint64> integer(const char* key);
    std::optional<double> real(const char* key);
    // An amount of money: real() taken to the cent it shows as
    // (Money::fromDouble), so "19.9" and 19.9 read 1990 cents alike.
    std::optional<Money> money(const char* key);
    // Unreadable texts give none; the text form is not trimmed.
    std::optional<DateTime> dateTime(const char* key);
    // Missing or unreadable dates read as the current local time.
    DateTime dateTimeOrNow(const char* key);
    // JSON true, the integer 1 or the text "1".
    bool flag(const char* key);
};

// Reads with checks: a wrong kind throws JsonTypeError, an unreadable text
// FormatException. Null counts as missing.
class StrictReader : public JsonFieldCursor {
public:
    using JsonFieldCursor::JsonFieldCursor;

    // JSON text only.
    QString requiredString(const char* key);
    std::optional<QString> optionalString(const char* key);
    // JSON integer only (10.0 is not one).
    qint64 requiredInteger(const char* key);
    std::optional<qint64> optionalInteger(const char* key);

    // The value's text form as a whole decimal number ("7" and 7 alike).
    qint64 requiredWholeNumberText(const char* key);
    std::optional<qint64> optionalWholeNumberText(const char* key);
    // The value's text form as a decimal number; missing gives `fallback`.
    double realText(const char* key, double fallback);

    // A JSON text holding an ISO-8601 date-time.
    std::optional<DateTime> optionalDateTimeString(const char* key);
    // The value's text form as an ISO-8601 date-time.
    std::optional<DateTime> optionalDateTimeText(const char* key);
    DateTime requiredDateTimeText(const char* key);
};
