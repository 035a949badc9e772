#pragma once

#include <QString>
#include <optional>

#include "utils/date_time.h"

class OrderedJson;

// The fields that ProductGrid::copyWith may replace; absent keeps the value.
struct ProductGridChanges {
    std::optional<qint64> id{};
    std::optional<QString> name{};
    std::optional<QString> description{};
    std::optional<bool> isActive{};
};

// A variant attribute of products (size, colour: "Grades" on screen). Same
// fields and reading rules as a category.
struct ProductGrid {
    std::optional<qint64> id{};
    QString name{};
    std::optional<QString> description{};
    bool isActive = false;
    std::optional<DateTime> createdAt{};
    std::optional<DateTime> updatedAt{};

    // The timestamps always stay.
    ProductGrid copyWith(const ProductGridChanges& changes) const;

    // See ProductGridApiExtension.
    static ProductGrid fromApiMap(const OrderedJson& map);
    OrderedJson toApiMap() const;

    bool operator==(const ProductGrid& other) const = default;
};

struct ProductGridApiExtension {
    // Throws FormatException when a timestamp is present but not a date-time.
    static ProductGrid fromApiMap(const OrderedJson& map);
    // "id", "name", "description", "is_active", "created_at", "updated_at".
    static OrderedJson toApiMap(const ProductGrid& grid);
};
