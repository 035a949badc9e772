#include "utils/money.h"

#include <QStringList>
#include <QtNumeric>
#include <charconv>
#include <cmath>

#include "utils/json_readers.h"
#include "utils/ordered_json.h"

namespace money {

namespace {

// Below 2^53 every multiple of one eighth is exact in a double.
constexpr double kExactIntegerLimit = 9007199254740992.0;
// Beyond this a double no longer holds every cent, and no till holds it.
constexpr double kHeldLimit = 1e15;

bool held(double amount) {
    return std::isfinite(amount) && std::fabs(amount) < kHeldLimit;
}

QString twoDecimalsOfMagnitude(double magnitude, QChar separator) {
    // A double lies exactly halfway between two cents only when it is an odd
    // number of eighths (k/200 must be dyadic). Those ties are rounded away
    // from zero here; std::to_chars rounds every other value correctly from
    // its exact binary value, and would send the ties to the even cent.
    const double eighths = magnitude * 8.0;
    if (eighths < kExactIntegerLimit && std::fmod(eighths, 2.0) == 1.0) {
        const qint64 cents = (25 * qint64(eighths) + 1) / 2;
        return QString::number(cents / 100) + separator +
               QStringLiteral("%1").arg(cents % 100, 2, 10, QLatin1Char('0'));
    }
    // Large enough for the fixed-point form of the largest double.
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::fixed, 2);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    text[text.size() - 3] = separator;
    return text;
}

}  // namespace

QString formatDecimal(double amount, QChar separator) {
    if (!std::isfinite(amount)) amount = 0.0;
    const QString digits = twoDecimalsOfMagnitude(std::fabs(amount), separator);
    // "-0,00" would read as a debt of nothing.
    const bool zero =
        digits.size() == 4 && digits[0] == u'0' && digits[2] == u'0' && digits[3] == u'0';
    return amount < 0 && !zero ? QLatin1Char('-') + digits : digits;
}

QString formatCurrency(double amount) {
    return QStringLiteral("R$ ") + formatDecimal(amount, QLatin1Char(','));
}

QString formatGuarded(double amount) {
    if (!std::isfinite(amount)) return QStringLiteral("R$ 0,00");
    return formatCurrency(amount);
}

qint64 toCents(double amount) {
    if (!held(amount)) return 0;
    const QString digits = twoDecimalsOfMagnitude(std::fabs(amount), QLatin1Char('.'));
    const qint64 whole = digits.left(digits.size() - 3).toLongLong();
    const qint64 cents = whole * 100 + digits.right(2).toLongLong();
    return amount < 0 ? -cents : cents;
}

QString formatPoint(double amount) {
    if (const std::optional<Money> cents = Money::tryFromDouble(amount))
        return cents->formatPoint();
    if (!std::isfinite(amount)) return QStringLiteral("R$ —");
    return QStringLiteral("R$ ") + formatDecimal(amount);
}

double fromCents(qint64 cents) {
    return double(cents) / 100.0;
}

TypedAmount readTyped(const QString& input, int decimals, qint64 maxUnits) {
    TypedAmount read;
    const QString text = input.trimmed();
    if (text.isEmpty()) return read;
    read.state = TypedAmount::State::Refused;
    // Where the decimals start: the comma, or else a dot that is not
    // followed by exactly three digits (that one groups thousands).
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    if (comma >= 0 && text.indexOf(QLatin1Char(','), comma + 1) >= 0) return read;
    QString whole = comma >= 0 ? text.left(comma) : text;
    QString fraction = comma >= 0 ? text.mid(comma + 1) : QString();
    bool separator = comma >= 0;
    if (comma < 0) {
        const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
        // A number never groups after a leading zero: "0.125" is a decimal.
        const bool afterZero =
            dot > 0 && text.startsWith(QLatin1Char('0')) && text.indexOf(QLatin1Char('.')) == dot;
        if (dot >= 0 && (text.size() - dot - 1 != 3 || afterZero)) {
            whole = text.left(dot);
            fraction = text.mid(dot + 1);
            separator = true;
        }
    }
    if (fraction.contains(QLatin1Char('.'))) return read;
    // Grouping dots: each followed by exactly three digits, the first group
    // of one to three digits.
    const QStringList groups = whole.split(QLatin1Char('.'));
    QString digits;
    for (qsizetype i = 0; i < groups.size(); ++i) {
        const QString& g = groups[i];
        if (groups.size() > 1 &&
            ((i == 0 && (g.isEmpty() || g.size() > 3)) || (i > 0 && g.size() != 3)))
            return {TypedAmount::State::Refused, 0};
        digits += g;
    }
    for (const QChar c : digits + fraction)
        if (c < u'0' || c > u'9') return {TypedAmount::State::Refused, 0};
    if (fraction.size() > decimals) return {TypedAmount::State::Refused, 0};
    if (digits.isEmpty() && fraction.isEmpty()) {
        read.state = TypedAmount::State::Partial;
        return read;
    }
    // More whole digits than the ceiling has can never fit.
    if (digits.size() > 15) return {TypedAmount::State::Refused, 0};
    qint64 scale = 1;
    for (int i = 0; i < decimals; ++i) scale *= 10;
    qint64 units = digits.isEmpty() ? 0 : digits.toLongLong() * scale;
    qint64 place = scale;
    for (const QChar c : fraction) {
        place /= 10;
        units += (c.unicode() - u'0') * place;
    }
    if (units > maxUnits) return {TypedAmount::State::Refused, 0};
    read.units = units;
    read.state =
        separator && fraction.isEmpty() ? TypedAmount::State::Partial : TypedAmount::State::Amount;
    return read;
}

std::optional<qint64> typedCents(const QString& text, qint64 maxCents) {
    const TypedAmount read = readTyped(text, 2, maxCents);
    if (read.state == TypedAmount::State::Amount) return read.units;
    if (read.state == TypedAmount::State::Partial && text.trimmed() != QLatin1String(",") &&
        text.trimmed() != QLatin1String("."))
        return read.units;
    return std::nullopt;
}

QString typedText(qint64 cents) {
    return Money::fromCents(cents).formatDecimal(QLatin1Char(','));
}

}  // namespace money

std::optional<Money> Money::tryFromDouble(double amount) {
    if (!money::held(amount)) return std::nullopt;
    return fromDouble(amount);
}

Money Money::fromJson(const OrderedJson& value) {
    return fromDouble(json_read::realByKind(value));
}

OrderedJson Money::toJson() const {
    return OrderedJson(toDouble());
}

QString Money::formatDecimal(QChar separator) const {
    // The magnitude of every amount held fits: the range is symmetric.
    const qint64 magnitude = m_cents < 0 ? -m_cents : m_cents;
    const QString digits = QString::number(magnitude / 100) + separator +
                           QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
    return m_cents < 0 ? QLatin1Char('-') + digits : digits;
}

QString Money::formatPoint() const {
    return QStringLiteral("R$ ") + formatDecimal(QLatin1Char('.'));
}

QString Money::format() const {
    return QStringLiteral("R$ ") + formatDecimal(QLatin1Char(','));
}

Money Money::operator+(Money other) const {
    qint64 sum = 0;
    if (qAddOverflow(m_cents, other.m_cents, &sum)) return other.m_cents < 0 ? min() : max();
    return fromCents(sum);
}

Money Money::operator-(Money other) const {
    qint64 difference = 0;
    if (qSubOverflow(m_cents, other.m_cents, &difference)) return other.m_cents > 0 ? min() : max();
    return fromCents(difference);
}

Money Money::operator*(qint64 factor) const {
    qint64 product = 0;
    if (qMulOverflow(m_cents, factor, &product))
        return (m_cents < 0) != (factor < 0) ? min() : max();
    return fromCents(product);
}
