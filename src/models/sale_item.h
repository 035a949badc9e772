#pragma once

#include <QString>
#include <optional>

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

    bool operator==(const SaleItem& other) const = default;
};
