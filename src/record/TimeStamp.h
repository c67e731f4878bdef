#pragma once

#include <cstddef>
#include <ctime>

// The two forms of a record's time stamp:
//   [2008-07-01 09:05:07]             local time to the second
//   [2008-07-01 09:05:07.123+02:00]   TraceTime=ms: and the milliseconds, and
//                                     the offset from UTC at that moment
namespace prelta {

// The most characters of either form.
constexpr std::size_t kLongestTimestamp = 47;

// "[%4d-%02d-%02d %02d:%02d:%02d]" of a broken-down time into out, whose
// length is returned. A year field not above 1900 counts from 1900.
std::size_t FormatTimestamp(const std::tm& time, char* out, std::size_t size);

// The form to the millisecond of a broken-down time whose zone is
// offsetSeconds east of UTC, with the milliseconds "000", into out, whose size
// is at least kLongestTimestamp + 1. Its length is returned, and in
// millisecondsAt where the three digits of the milliseconds are, for
// PutMilliseconds. The offset is written in whole minutes, "+00:00" for UTC.
std::size_t FormatTimestampWithOffset(const std::tm& time, int offsetSeconds, char* out,
                                      std::size_t& millisecondsAt);

// The three digits of milliseconds (0 to 999) at out.
inline void PutMilliseconds(char* out, int milliseconds)
{
    out[0] = static_cast<char>('0' + milliseconds / 100);
    out[1] = static_cast<char>('0' + milliseconds / 10 % 10);
    out[2] = static_cast<char>('0' + milliseconds % 10);
}

// The offset from UTC, in seconds east of it, of a broken-down local time
// that a conversion of the calendar time gave.
int OffsetOfLocalTime(const std::tm& local, std::time_t time);

}  // namespace prelta
