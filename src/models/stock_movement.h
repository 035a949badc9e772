#pragma once

#include <QString>
#include <optional>

#include "utils/date_time.h"

class OrderedJson;

// One recorded change of a product's stock; only ever read.
struct StockMovement {
    qint64 id = 0;
    qint64 companyId = 0;
    qint64 productId = 0;
    std::optional<qint64> variationId{};
    QString movementType{};  // "in", "out", "adjustment" or "transfer"
    qint64 quantity = 0;
    qint64 previousQuantity = 0;
    qint64 newQuantity = 0;
    std::optional<QString> reason{};
    std::optional<qint64> referenceId{};
    std::optional<QString> referenceType{};
    qint64 userId = 0;
    DateTime createdAt{};
    std::optional<QString> productName{};
    std::optional<QString> productSku{};
    std::optional<QString> variationName{};
    std::optional<QString> userName{};

    // Numbers are read through their text form ("5" and 5 alike). Throws
    // FormatException when a required number is missing or not whole (3.0
    // included), an optional one is present but not whole, or "created_at"
    // is missing or not a date-time.
    static StockMovement fromJson(const OrderedJson& map);
    // The seventeen keys in the reply's order; absent values as null.
    OrderedJson toJson() const;

    // An entry, or an adjustment that raised the stock.
    bool isIncrease() const;

    bool operator==(const StockMovement& other) const = default;
};
