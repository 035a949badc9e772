#pragma once

#include <QString>
#include <optional>

#include "utils/date_time.h"

class OrderedJson;

// One line of a saved sale.
struct SaleItemComplete {
    qint64 id = 0;
    qint64 saleId = 0;
    qint64 productId = 0;
    double quantity = 0.0;
    double unitPrice = 0.0;
    DateTime createdAt{};
    DateTime updatedAt{};
    std::optional<QString> productName{};
    std::optional<QString> sku{};

    // Lenient like Payment::fromJson; never fails.
    static SaleItemComplete fromJson(const OrderedJson& map);
    OrderedJson toJson() const;

    QString formattedUnitPrice() const;
    // Of quantity times unit price.
    QString formattedTotalPrice() const;
    // The product's name, or "Produto #<id>" when the reply had none.
    QString displayName() const;
    // displayName() plus " (SKU: <sku>)" when there is a SKU.
    QString displayInfo() const;
    QString toString() const;

    bool operator==(const SaleItemComplete& other) const = default;
};
