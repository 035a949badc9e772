#pragma once

#include <QString>
#include <optional>

#include "utils/money.h"

// One line of the cart being filled at the point of sale. The cart merges,
// totals and sends lines itself.
struct SaleItem {
    qint64 productId = 0;
    QString productName{};
    double unitPrice = 0.0;
    double quantity = 1.0;
    std::optional<QString> photoPath{};
    std::optional<QString> barcode{};
    std::optional<QString> sku{};

    // What the line counts for in the cart: the price times the quantity,
    // taken to the cent it shows as (0,35 kg at R$ 12,90 is R$ 4,51). The
    // price stays a double: it goes back to the backend as it came, to the
    // fraction of a cent, and an unsellable one is refused before it is money.
    Money total() const { return Money::fromDouble(unitPrice * quantity); }

    bool operator==(const SaleItem& other) const = default;
};
