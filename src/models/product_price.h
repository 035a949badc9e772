#pragma once

#include <optional>

#include "utils/money.h"

// A product's price: the number the backend holds, kept as it came, and the
// Money it is where it is money.
//
// The number goes back in the product's JSON, into the stock workbook and
// into a cart line as it came, to the fraction of a cent, and the sale's
// checks refuse it from the number itself (see sellable_price.h). What the
// screens show, compare and read is amount(): the cent the number shows as.
// A number Money cannot hold (not finite, R$ 10^15 and beyond) has no
// amount, so a price of 1e999 never passes for R$ 0,00.
class ProductPrice {
public:
    constexpr ProductPrice() = default;
    // A price in cents, as a form reads it: the number is that amount.
    ProductPrice(Money amount) : m_number(amount.toDouble()) {}
    // The backend's number, as the reply gave it.
    static constexpr ProductPrice fromNumber(double number) { return ProductPrice(number); }

    constexpr double number() const { return m_number; }
    std::optional<Money> amount() const { return Money::tryFromDouble(m_number); }

    // By the number, as the reply gave it: NaN equals nothing, 0.0 and -0.0
    // are one price.
    constexpr bool operator==(const ProductPrice& other) const = default;

private:
    constexpr explicit ProductPrice(double number) : m_number(number) {}

    double m_number = 0.0;
};
