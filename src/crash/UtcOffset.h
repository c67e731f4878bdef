#pragma once

#include <ctime>

// The offset of local time from UTC, kept where a crash handler reads it
// without a lock: the record path keeps the offset of each second it stamps,
// so that a crash line shows the local time as the records before it do, and
// a handler never asks the C runtime for the local time (which takes locks).
namespace prelta::crash {

// Keeps the offset that local, the local time of utc, shows.
void KeepUtcOffset(std::time_t utc, const std::tm& local);

// Keeps an offset in seconds east of UTC.
void KeepUtcOffset(long offsetSeconds);

// The offset last kept, in seconds east of UTC; 0 before any.
long KeptUtcOffset();

// The seconds since 1970 of a broken-down time taken as UTC, by arithmetic
// alone (timegm without the C runtime). The year field counts from 1900.
long long SecondsOfCivilTime(const std::tm& time);

// The broken-down UTC time of seconds since 1970, by arithmetic alone: year
// (from 1900), month, day, hour, minute and second.
std::tm CivilTimeOfSeconds(long long seconds);

}  // namespace prelta::crash
