#pragma once

#include <optional>

#include "utils/date_time.h"
#include "utils/optional_text.h"
#include "utils/ordered_json.h"

// Writing optional fields back to the backend: an absent value goes out as
// JSON null, never as a made-up default.
namespace json_write {

template <typename T>
OrderedJson orNull(const std::optional<T>& value) {
    return value ? OrderedJson(*value) : OrderedJson();
}

inline OrderedJson orNull(const OptionalText& value) {
    return value ? OrderedJson(*value) : OrderedJson();
}

// Full ISO-8601 text ("2025-03-05T09:05:00.000"), or null.
inline OrderedJson dateTimeOrNull(const std::optional<DateTime>& value) {
    return value ? OrderedJson(value->toIso8601String()) : OrderedJson();
}

// The date part "yyyy-MM-dd", or null.
inline OrderedJson dateOrNull(const std::optional<DateTime>& value) {
    return value ? OrderedJson(value->toDateString()) : OrderedJson();
}

}  // namespace json_write
