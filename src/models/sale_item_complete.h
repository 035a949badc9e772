#pragma once

#include <QString>
#include <optional>

#include "utils/date_time.h"
#include "utils/money.h"

class OrderedJson;

// One line of a saved sale.
struct SaleItemComplete {
    qint64 id = 0;
    qint64 saleId = 0;
    qint64 productId = 0;
    double quantity = 0.0;
    // As the backend stored it: a weighed product's price may carry a third
    // decimal, and the line's total is counted from it.
    double unitPrice = 0.0;
    DateTime createdAt{};
    DateTime updatedAt{};
    std::optional<QString> productName{};
    std::optional<QString> sku{};

    // Lenient like Payment::fromJson; never fails.
    static SaleItemComplete fromJson(const OrderedJson& map);
    OrderedJson toJson() const;

    // Quantity times unit price, to the cent it shows as.
    Money totalPrice() const;

    QString formattedUnitPrice() const;
    // Of totalPrice().
    QString formattedTotalPrice() const;
    // The product's name, or "Produto #<id>" when the reply had none.
    QString displayName() const;
    // displayName() plus " (SKU: <sku>)" when there is a SKU.
    QString displayInfo() const;
    QString toString() const;

    bool operator==(const SaleItemComplete& other) const = default;
};
