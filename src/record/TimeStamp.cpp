/*
 * Turns broken-down times into the bracketed stamp text and works out how far a local time lies
 * from UTC. The millisecond form is built on the plain one: its closing bracket is overwritten by
 * the fraction and offset. The offset comes from counting the local date and time as seconds since
 * 1970 and subtracting the calendar time. No state is kept between calls.
 */
#include "record/TimeStamp.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kSecondsPerMinute = 60;
constexpr int kSecondsPerHour = 3600;
constexpr long long kSecondsPerDay = 86400;

// The days from 1970-01-01 to a day of the proleptic Gregorian calendar
// (month 1 to 12), for any year.
long long DaysFromCivil(long long year, int month, int day)
{
    // Years start in March here, so a leap day is the last day of its year and shifts no later
    // month.
    year -= month <= 2 ? 1 : 0;
    // Division truncates toward zero, so subtracting 399 rounds negative years down: -1 gives era
    // -1 and yearOfEra 399.
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const long long yearOfEra = year - era * 400;
    const int monthFromMarch = month > 2 ? month - 3 : month + 9;
    const long long dayOfYear = (153 * monthFromMarch + 2) / 5 + day - 1;
    const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 1970-01-01 becomes year 1969, era 4, day 135080 of it: 584388 + 135080 - 719468 = 0.
    return era * 146097 + dayOfEra - 719468;
}

}  // namespace

namespace prelta {

std::size_t FormatTimestamp(const std::tm& time, char* out, std::size_t size)
{
    const int year = time.tm_year <= 1900 ? time.tm_year + 1900 : time.tm_year;
    const int written =
        std::snprintf(out, size, "[%4d-%02d-%02d %02d:%02d:%02d]", year, time.tm_mon + 1,
                      time.tm_mday, time.tm_hour, time.tm_min, time.tm_sec);
    if (written < 0) return 0;
    // snprintf returns the untruncated length, hence the cap; size must be at least 1, or size - 1
    // wraps.
    return std::min(static_cast<std::size_t>(written), size - 1);  // what snprintf kept
}

std::size_t FormatTimestampWithOffset(const std::tm& time, int offsetSeconds, char* out,
                                      std::size_t& millisecondsAt)
{
    constexpr std::size_t kSize = kLongestTimestamp + 1;
    // The form to the second without its "]".
    const std::size_t second = FormatTimestamp(time, out, kSize);
    if (second == 0) return 0;
    // The sign is kept apart because whole hours can be zero: -1800 gives "-00:30".
    const char sign = offsetSeconds < 0 ? '-' : '+';
    const long long magnitude = offsetSeconds < 0 ? -static_cast<long long>(offsetSeconds)
                                                  : static_cast<long long>(offsetSeconds);
    const int written =
        std::snprintf(out + second - 1, kSize - (second - 1), ".000%c%02lld:%02lld]", sign,
                      magnitude / kSecondsPerHour, magnitude % kSecondsPerHour / kSecondsPerMinute);
    if (written < 0) return 0;
    // The "." replaces the "]" at second - 1, so the digits start at second: index 21 for a
    // 21-character stamp.
    millisecondsAt = second;
    return std::min(second - 1 + static_cast<std::size_t>(written), kSize - 1);
}

int OffsetOfLocalTime(const std::tm& local, std::time_t time)
{
    // The local fields are counted as if they were UTC, date included, so an offset that crosses
    // midnight still comes out right: 09:05 local at 07:05 UTC gives 7200.
    const long long localSeconds =
        DaysFromCivil(local.tm_year + 1900LL, local.tm_mon + 1, local.tm_mday) * kSecondsPerDay +
        local.tm_hour * kSecondsPerHour + local.tm_min * kSecondsPerMinute + local.tm_sec;
    return static_cast<int>(localSeconds - static_cast<long long>(time));
}

}  // namespace prelta
