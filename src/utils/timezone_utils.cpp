/*
 * Turns times marked UTC into Brazilian wall-clock time by subtracting a fixed three hours before
 * display.
 */
#include "utils/timezone_utils.h"

namespace {
constexpr qint64 kBrazilOffsetSeconds = 3 * 60 * 60;
}

DateTime TimezoneUtils::utcToBrazil(const DateTime& value) {
    return value.addSeconds(-kBrazilOffsetSeconds);
}

QString TimezoneUtils::formatForDisplay(const DateTime& value) {
    return (value.isUtc() ? utcToBrazil(value) : value).formatDateTime();
}
