/*
 * Computes the present offset from the bias Windows reports.
 */
#include <windows.h>

#include "ZoneOffset.h"

int ZoneOffsetMinutes(std::time_t)
{
    TIME_ZONE_INFORMATION zone{};
    const DWORD kind = GetTimeZoneInformation(&zone);
    LONG bias = zone.Bias;
    if (kind == TIME_ZONE_ID_DAYLIGHT) bias += zone.DaylightBias;
    if (kind == TIME_ZONE_ID_STANDARD) bias += zone.StandardBias;
    // Bias counts minutes west: -60 with -60 daylight gives 120.
    return -static_cast<int>(bias);
}
