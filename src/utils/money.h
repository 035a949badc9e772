#pragma once

#include <QChar>
#include <QString>
#include <optional>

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

// Whole cents of an amount, by the rule of the texts above: the cent the
// amount shows as (so 4.975, stored just below the half, is 497). Not a
// finite number, or beyond what a till could hold, reads as 0.
qint64 toCents(double amount);
// The JSON number of an amount in cents (1950 -> 19.5).
double fromCents(qint64 cents);
// The amount rounded to the cent it shows as.
inline double roundToCents(double amount) {
    return fromCents(toCents(amount));
}

// The largest amount a person may type: R$ 10.000.000,00. Anything above is
// a slip of the finger (or "1e17"), never a shop's sale.
inline constexpr qint64 kMaxTypedCents = 1'000'000'000;

// What a person typed into an amount field, read the way Brazilians write
// money: a comma before the decimals, a dot accepted in its place, dots
// before groups of three digits read as grouping ("1.234,56"), at most
// `decimals` decimals, no signs, letters or exponents. `Partial` is a text
// on its way to an amount ("12,", ""): what it holds so far is `units`.
struct TypedAmount {
    enum class State { Empty, Partial, Amount, Refused };
    State state = State::Empty;
    qint64 units = 0;  // in 10^-decimals (cents for money)
    bool ok() const {
        return state == State::Amount || state == State::Partial || state == State::Empty;
    }
};
TypedAmount readTyped(const QString& text, int decimals = 2, qint64 maxUnits = kMaxTypedCents);
// The amount in cents that `text` holds, or none when it holds none (empty,
// refused, or nothing but a separator).
std::optional<qint64> typedCents(const QString& text, qint64 maxCents = kMaxTypedCents);
// The amount as it is typed back into a field: "1234,5" -> "1234,50", no grouping.
QString typedText(qint64 cents);

}  // namespace money
