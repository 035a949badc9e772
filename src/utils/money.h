#pragma once

#include <QChar>
#include <QString>

// Amounts of money as text: two decimals, an exact half cent rounded away from
// zero, no grouping of thousands.
namespace money {

// The amount with exactly two decimals and `separator` between the whole part
// and the cents ("19.90" with '.'). Rounds the exact value of the double, so
// 2.675, stored just below the half, gives 2.67 and 0.125 gives 0.13. A result
// of zero carries no minus sign; a value that is not finite reads as zero.
QString formatDecimal(double amount, QChar separator = QLatin1Char('.'));

// "R$ 19,90": decimal comma, a minus sign after the prefix for negatives.
QString formatCurrency(double amount);

// The money text of the models' getters: "R$ 0,00" for NaN and infinities.
QString formatGuarded(double amount);

}  // namespace money
