#include "utils/money.h"

#include <charconv>
#include <cmath>

namespace money {

namespace {

// Below 2^53 every multiple of one eighth is exact in a double.
constexpr double kExactIntegerLimit = 9007199254740992.0;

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

}  // namespace money
