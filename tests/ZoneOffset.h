#pragma once

#include <ctime>

// The offset from UTC, in minutes east of it, of this process's time zone at
// the moment time, from the system rather than the library: on POSIX what
// date +%:z says of that moment, on Windows what GetTimeZoneInformation gives
// (of the present, which is what the tests ask about).
int ZoneOffsetMinutes(std::time_t time);
