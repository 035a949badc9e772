/*
 * Reads one grid value from a backend map strictly, so a malformed id, grid id or value text
 * throws instead of taking a default.
 */
#include "models/grid_value.h"

#include "utils/json_readers.h"

GridValue GridValue::fromMap(const OrderedJson& map) {
    StrictReader in(map);
    GridValue gridValue;
    gridValue.id = in.optionalInteger("id");
    gridValue.gridId = in.requiredInteger("grid_id");
    gridValue.value = in.requiredString("value");
    const OrderedJson* active = in.find("is_active");
    // A missing key, or any integer other than 1, leaves the value inactive.
    gridValue.isActive = active && active->isInteger() && active->toInteger() == 1;
    return gridValue;
}
