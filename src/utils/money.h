#pragma once

#include <QChar>
#include <QString>
#include <compare>
#include <concepts>
#include <limits>
#include <optional>

class OrderedJson;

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

// "R$ 19.90": the sale screens' amounts, with a decimal point and a minus
// sign after the prefix. Every amount Money holds shows as Money::formatPoint
// shows it; a larger finite one keeps all its digits (the labels cut it with
// an ellipsis); one that is no number shows "R$ —", never a zero that would
// pass for an amount.
QString formatPoint(double amount);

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

// An amount of money in whole cents, held in 64 bits: what every amount is
// between the reply (or the field) it was read from and the request it is
// written to, so that adding, comparing and splitting never meet the float
// traps of doubles (5.36 + 2 * 6.94 is not 19.24 in doubles; in cents it is).
//
// Arithmetic is checked: a result beyond max() or below min() stays at that
// edge instead of wrapping round to the other sign, where a huge sale would
// turn into a huge refund. The edges are far above anything fromJson() reads
// (below R$ 10^15), so no shop ever meets them; isSaturated() tells them.
class Money {
public:
    constexpr Money() = default;

    static constexpr Money fromCents(qint64 cents) { return Money(clamp(cents)); }
    // The cent the amount shows as, by the rule of money::toCents (4.975,
    // stored just below the half, is 4.97; 0.125 is 0.13); not a finite
    // number, or R$ 10^15 and beyond, reads as zero.
    static Money fromDouble(double amount) { return fromCents(money::toCents(amount)); }
    // The same, or none where fromDouble would read zero for want of room:
    // not a finite number, or R$ 10^15 and beyond. For a number that must
    // not pass for R$ 0,00.
    static std::optional<Money> tryFromDouble(double amount);
    // A JSON amount as the records read it: a number, or a text holding one
    // ("19.9", " 3.5 ", "1e3"), taken as a double and then as fromDouble;
    // anything else (null, a decimal comma, true, a list) reads as zero.
    static Money fromJson(const OrderedJson& value);

    static constexpr Money max() { return Money(kLimit); }
    static constexpr Money min() { return Money(-kLimit); }

    constexpr qint64 cents() const { return m_cents; }
    // The JSON number of the amount, as the models write amounts today: a
    // real with its shortest fraction (1950 cents is 19.5, 2500 is 25.0).
    double toDouble() const { return money::fromCents(m_cents); }
    OrderedJson toJson() const;

    // "R$ 1234,56": decimal comma, no grouping, a minus sign after the prefix.
    QString format() const;
    // "1234.56" with `separator` between whole part and cents, no prefix.
    QString formatDecimal(QChar separator = QLatin1Char('.')) const;
    // "R$ 1234.56": as format(), with a decimal point (the sale screens).
    QString formatPoint() const;

    constexpr bool isZero() const { return m_cents == 0; }
    constexpr bool isNegative() const { return m_cents < 0; }
    constexpr bool isPositive() const { return m_cents > 0; }
    constexpr bool isSaturated() const { return m_cents == kLimit || m_cents == -kLimit; }
    constexpr Money abs() const { return Money(m_cents < 0 ? -m_cents : m_cents); }

    constexpr Money operator-() const { return Money(-m_cents); }
    Money operator+(Money other) const;
    Money operator-(Money other) const;
    // Times a whole number: a quantity, a count of instalments.
    Money operator*(qint64 factor) const;
    // A fraction is no whole number: taken as one it would be cut (R$ 12,90
    // times 2.75 would be R$ 25,80). times() rounds a fractional product.
    template <std::floating_point Fraction>
    Money operator*(Fraction factor) const = delete;
    // A unit price times a quantity that may be a fraction (1,5 kg): the
    // product taken in doubles, then to the cent it shows as, as the cart
    // has always counted a line (0,35 kg at R$ 12,90 is R$ 4,51: the product
    // 4.515 is stored just below the half). Not finite, or R$ 10^15 and
    // beyond, is zero.
    Money times(double quantity) const { return fromDouble(toDouble() * quantity); }
    Money& operator+=(Money other) { return *this = *this + other; }
    Money& operator-=(Money other) { return *this = *this - other; }
    Money& operator*=(qint64 factor) { return *this = *this * factor; }
    template <std::floating_point Fraction>
    Money& operator*=(Fraction factor) = delete;

    constexpr auto operator<=>(const Money&) const = default;

private:
    // Symmetric, so that negating never overflows.
    static constexpr qint64 kLimit = std::numeric_limits<qint64>::max();
    static constexpr qint64 clamp(qint64 cents) { return cents < -kLimit ? -kLimit : cents; }
    constexpr explicit Money(qint64 cents) : m_cents(cents) {}

    qint64 m_cents = 0;
};

inline Money operator*(qint64 factor, Money amount) {
    return amount * factor;
}
template <std::floating_point Fraction>
Money operator*(Fraction factor, Money amount) = delete;
