#pragma once

#include <QString>
#include <optional>

#include "utils/date_time.h"

class OrderedJson;

// A product category. One made by a form has no id or timestamps until the
// backend assigns them; one read from a reply always has an id (0 when the
// reply's is unreadable).
struct Category {
    std::optional<qint64> id{};
    QString name{};
    std::optional<QString> description{};
    bool isActive = false;
    std::optional<DateTime> createdAt{};
    std::optional<DateTime> updatedAt{};

    // See CategoryApiExtension.
    static Category fromApiMap(const OrderedJson& map);
    OrderedJson toApiMap() const;

    bool operator==(const Category& other) const = default;
};

struct CategoryApiExtension {
    // Throws FormatException when a timestamp is present but not a date-time.
    static Category fromApiMap(const OrderedJson& map);
    // "id", "name", "description", "is_active", "created_at", "updated_at".
    static OrderedJson toApiMap(const Category& category);
};
