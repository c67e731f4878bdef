// The time stamp's two forms as the record line makes them, with a clock of
// the test's own.
#include "record/TimeStamp.h"

#include <gtest/gtest.h>

#include <ctime>
#include <limits>
#include <string>

#include "record/RecordLine.h"

namespace {

std::tm BrokenDown(int year, int month, int day, int hour, int minute, int second)
{
    std::tm time{};
    time.tm_year = year - 1900;
    time.tm_mon = month - 1;
    time.tm_mday = day;
    time.tm_hour = hour;
    time.tm_min = minute;
    time.tm_sec = second;
    return time;
}

std::string WithOffset(const std::tm& time, int offsetSeconds, int milliseconds)
{
    char text[prelta::kLongestTimestamp + 1];
    std::size_t millisecondsAt = 0;
    const std::size_t length =
        prelta::FormatTimestampWithOffset(time, offsetSeconds, text, millisecondsAt);
    prelta::PutMilliseconds(text + millisecondsAt, milliseconds);
    return std::string(text, length);
}

// Whole, half and quarter hours on both sides of UTC, and the digits of the
// milliseconds at both ends.
TEST(TimeStamp, FormWithMillisecondsAndOffset)
{
    const std::tm time = BrokenDown(2008, 7, 1, 9, 5, 7);
    const struct {
        int offsetSeconds;
        int milliseconds;
        const char* expected;
    } cases[] = {
        {0, 0, "[2008-07-01 09:05:07.000+00:00]"},
        {7200, 123, "[2008-07-01 09:05:07.123+02:00]"},
        {19800, 999, "[2008-07-01 09:05:07.999+05:30]"},
        {20700, 7, "[2008-07-01 09:05:07.007+05:45]"},
        {-12600, 40, "[2008-07-01 09:05:07.040-03:30]"},
        {-9000, 500, "[2008-07-01 09:05:07.500-02:30]"},
        {-36000, 1, "[2008-07-01 09:05:07.001-10:00]"},
        {50400, 0, "[2008-07-01 09:05:07.000+14:00]"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WithOffset(time, c.offsetSeconds, c.milliseconds), c.expected) << c.offsetSeconds;
    }
}

// The offset that a conversion to local time implies, for any day: the
// broken-down time read as if it were UTC, less the calendar time.
TEST(TimeStamp, OffsetOfALocalTime)
{
    const struct {
        std::tm local;
        long long time;
        int offset;
    } cases[] = {
        {BrokenDown(1970, 1, 1, 0, 0, 0), 0, 0},
        {BrokenDown(1970, 1, 1, 5, 30, 0), 0, 19800},
        {BrokenDown(1969, 12, 31, 20, 30, 0), 0, -12600},
        {BrokenDown(2024, 3, 1, 1, 59, 59), 1709251199, 7200},
        {BrokenDown(2000, 3, 1, 1, 0, 0), 951868800, 3600},
        {BrokenDown(2024, 2, 29, 13, 0, 0), 1709208000, 3600},
        {BrokenDown(2100, 3, 1, 0, 30, 0), 4107538800, 5400},
        {BrokenDown(2038, 1, 19, 3, 14, 7), 2147483647, 0},
    };
    for (const auto& c : cases) {
        // A 32-bit time_t (32-bit Windows) ends in 2038.
        if (c.time > std::numeric_limits<std::time_t>::max()) continue;
        const auto time = static_cast<std::time_t>(c.time);
        EXPECT_EQ(prelta::OffsetOfLocalTime(c.local, time), c.offset) << c.time;
    }
}

}  // namespace
