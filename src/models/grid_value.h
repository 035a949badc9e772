#pragma once

#include <QString>
#include <optional>

class OrderedJson;

// One value of a grid ("P", "M", "Azul"); only ever read.
struct GridValue {
    std::optional<qint64> id{};
    qint64 gridId = 0;
    QString value{};
    bool isActive = false;

    // Throws JsonTypeError when "id" is neither an integer nor null, "grid_id"
    // is not an integer or "value" not a text (missing ones included). Only
    // the integer 1 makes it active.
    static GridValue fromMap(const OrderedJson& map);

    bool operator==(const GridValue& other) const = default;
};
