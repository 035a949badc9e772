#pragma once

#include <QString>

#include "utils/date_time.h"

// Brazilian wall-clock time for times that the backend marks as UTC. The
// offset is fixed at three hours: Brazil keeps no daylight saving.
class TimezoneUtils {
public:
    TimezoneUtils() = delete;

    // Three hours earlier, whatever the kind; the kind is kept.
    static DateTime utcToBrazil(const DateTime& value);
    // "dd/MM/yyyy HH:mm": a UTC value in Brazilian time, a local value as it is.
    static QString formatForDisplay(const DateTime& value);
};
