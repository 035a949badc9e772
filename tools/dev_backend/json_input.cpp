/*
 * Validates fields of a parsed JSON request object and turns each bad value into an HttpError with
 * status 422 whose message names the field. Every reader treats an absent key and JSON null alike.
 * The required forms (text, integer, number) call the optional form and turn an empty result into
 * the "missing" message, so blank text also counts as missing. Integers and decimals are accepted
 * either as JSON numbers or as digit strings, and readerFor applies the same readers to one
 * element of a list.
 */
#include "json_input.h"

#include <QRegularExpression>
#include <cmath>

#include "route_table.h"

namespace devbackend {

namespace {

// Marked noreturn so callers such as flag can end on a call to it without a return statement.
[[noreturn]] void fail(const QString& message) {
    throw HttpError{422, message};
}

// Integers beyond this lose precision as JSON doubles; nothing legitimate needs them.
constexpr double kMaxExactInteger = 9007199254740991.0;

}  // namespace

QString BodyReader::missing(const QString& key) {
    return QStringLiteral("O campo \"%1\" é obrigatório").arg(key);
}

QString BodyReader::invalid(const QString& key) {
    return QStringLiteral("O campo \"%1\" tem um valor inválido").arg(key);
}

// Unlike optionalText, an empty or blank string still counts as present here.
bool BodyReader::has(const QString& key) const {
    const QJsonValue v = m_object.value(key);
    return !v.isUndefined() && !v.isNull();
}

// Blank input arrives here as no value, so it gets the missing message, not the invalid one.
QString BodyReader::text(const QString& key, int maxLength) const {
    const auto value = optionalText(key, maxLength);
    if (!value) fail(missing(key));
    return *value;
}

std::optional<QString> BodyReader::optionalText(const QString& key, int maxLength) const {
    const QJsonValue v = m_object.value(key);
    if (v.isUndefined() || v.isNull()) return std::nullopt;
    if (!v.isString()) fail(invalid(key));
    // The length limit is checked after trimming, so surrounding spaces never push a value over
    // maxLength.
    const QString s = v.toString().trimmed();
    if (s.isEmpty()) return std::nullopt;
    if (s.size() > maxLength) fail(QStringLiteral("O campo \"%1\" é longo demais").arg(key));
    return s;
}

std::optional<qint64> BodyReader::readInteger(const QString& key, qint64 min, qint64 max) const {
    const QJsonValue v = m_object.value(key);
    if (v.isUndefined() || v.isNull()) return std::nullopt;
    qint64 result = 0;
    if (v.isDouble()) {
        const double d = v.toDouble();
        // NaN, infinities, fractions such as 3.5 and magnitudes beyond the exact-integer limit are
        // refused before the cast, so the conversion to qint64 is exact.
        if (!std::isfinite(d) || std::floor(d) != d || std::fabs(d) > kMaxExactInteger)
            fail(invalid(key));
        result = static_cast<qint64>(d);
    } else if (v.isString()) {
        // At most 15 digits keeps any matching text well inside qint64, so toLongLong cannot
        // overflow; "+5", "1.0" and "1e3" fail the pattern.
        static const QRegularExpression digits(QStringLiteral("^-?[0-9]{1,15}$"));
        const QString s = v.toString().trimmed();
        // A blank string is treated like an absent key, so integer() reports it as missing.
        if (s.isEmpty()) return std::nullopt;
        if (!digits.match(s).hasMatch()) fail(invalid(key));
        result = s.toLongLong();
    } else {
        fail(invalid(key));
    }
    // The range is checked after both forms, so with max 100 the text "150" and the number 150
    // fail the same way.
    if (result < min || result > max)
        fail(QStringLiteral("O campo \"%1\" está fora do intervalo permitido").arg(key));
    return result;
}

qint64 BodyReader::integer(const QString& key, qint64 min, qint64 max) const {
    const auto value = readInteger(key, min, max);
    if (!value) fail(missing(key));
    return *value;
}

std::optional<qint64> BodyReader::optionalInteger(const QString& key, qint64 min,
                                                  qint64 max) const {
    return readInteger(key, min, max);
}

std::optional<double> BodyReader::readNumber(const QString& key, double min, double max) const {
    const QJsonValue v = m_object.value(key);
    if (v.isUndefined() || v.isNull()) return std::nullopt;
    double result = 0;
    if (v.isDouble()) {
        result = v.toDouble();
    } else if (v.isString()) {
        // Up to 15 integer digits and 10 decimals, with only a leading minus and no exponent:
        // "12.50" gives 12.5, while "1,5" is invalid.
        static const QRegularExpression decimal(QStringLiteral("^-?[0-9]{1,15}(\\.[0-9]{1,10})?$"));
        const QString s = v.toString().trimmed();
        if (s.isEmpty()) return std::nullopt;
        if (!decimal.match(s).hasMatch()) fail(invalid(key));
        result = s.toDouble();
    } else {
        fail(invalid(key));
    }
    // A JSON number never passes through the pattern, so this check is what refuses non-finite
    // values before the range test.
    if (!std::isfinite(result)) fail(invalid(key));
    if (result < min || result > max)
        fail(QStringLiteral("O campo \"%1\" está fora do intervalo permitido").arg(key));
    return result;
}

double BodyReader::number(const QString& key, double min, double max) const {
    const auto value = readNumber(key, min, max);
    if (!value) fail(missing(key));
    return *value;
}

std::optional<double> BodyReader::optionalNumber(const QString& key, double min, double max) const {
    return readNumber(key, min, max);
}

// Accepts JSON booleans, the numbers 0 and 1, and the texts "0", "1", "true" and "false" in any
// case. Anything else, including 2, blank text or "yes", falls through to the invalid message.
bool BodyReader::flag(const QString& key, bool fallback) const {
    const QJsonValue v = m_object.value(key);
    if (v.isUndefined() || v.isNull()) return fallback;
    if (v.isBool()) return v.toBool();
    if (v.isDouble()) {
        const double d = v.toDouble();
        if (d == 0) return false;
        if (d == 1) return true;
    }
    if (v.isString()) {
        const QString s = v.toString().trimmed().toLower();
        if (s == QLatin1String("1") || s == QLatin1String("true")) return true;
        if (s == QLatin1String("0") || s == QLatin1String("false")) return false;
    }
    fail(invalid(key));
}

std::optional<QDate> BodyReader::optionalDate(const QString& key) const {
    // Reading through optionalText with a limit of 10 makes longer text fail as too long, and
    // blank text count as no date.
    const auto s = optionalText(key, 10);
    if (!s) return std::nullopt;
    const QDate date = QDate::fromString(*s, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid()) fail(invalid(key));
    return date;
}

// Only absence and null count as missing; an empty array is returned as is.
QJsonArray BodyReader::list(const QString& key) const {
    const QJsonValue v = m_object.value(key);
    if (v.isUndefined() || v.isNull()) fail(missing(key));
    if (!v.isArray()) fail(invalid(key));
    return v.toArray();
}

// `what` names the element in the error message when the value is not a JSON object.
BodyReader readerFor(const QJsonValue& value, const QString& what) {
    if (!value.isObject()) fail(BodyReader::invalid(what));
    return BodyReader(value.toObject());
}

}  // namespace devbackend
