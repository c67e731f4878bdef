// The form to the millisecond in the zones of the TZ database, against what
// date(1) says of the same moments, with a clock of the test's own; and how
// often the record line asks the C library for the local time.
#include <dlfcn.h>
#include <time.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "record/RecordLine.h"

namespace {

int localTimeConversions = 0;

}  // namespace

// The library's calls of localtime_r reach this one, linked into the test,
// which counts them and converts with the C library's own.
extern "C" struct tm* localtime_r(const time_t* time, struct tm* result)
{
    using LocalTime = struct tm* (*)(const time_t*, struct tm*);
    static const auto real = reinterpret_cast<LocalTime>(dlsym(RTLD_NEXT, "localtime_r"));
    ++localTimeConversions;
    return real(time, result);
}

namespace {

prelta::platform::ClockTime testNow{0, 0};

prelta::platform::ClockTime TestClock()
{
    return testNow;
}

// The process's zone set to TZ=zone for the life of the object.
class ZoneScope
{
public:
    explicit ZoneScope(const std::string& zone)
    {
        const char* previous = std::getenv("TZ");
        _hadZone = previous != nullptr;
        if (_hadZone) _previous = previous;
        setenv("TZ", zone.c_str(), 1);
        tzset();
    }
    ~ZoneScope()
    {
        if (_hadZone) {
            setenv("TZ", _previous.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    ZoneScope(const ZoneScope&) = delete;
    ZoneScope& operator=(const ZoneScope&) = delete;

private:
    bool _hadZone = false;
    std::string _previous;
};

// What date(1) prints for a moment in a zone.
std::string DateOutput(const std::string& zone, std::time_t seconds, const char* format)
{
    const std::string command =
        "TZ='" + zone + "' date -d @" + std::to_string(seconds) + " '+" + format + "'";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return "date could not be run";
    char text[128] = {};
    const std::size_t size = std::fread(text, 1, sizeof text - 1, pipe);
    pclose(pipe);
    std::string output(text, size);
    while (!output.empty() && output.back() == '\n') output.pop_back();
    return output;
}

// The stamp of the form to the millisecond that date gives for that moment.
std::string ExpectedStamp(const std::string& zone, prelta::platform::ClockTime time)
{
    char milliseconds[4];
    std::snprintf(milliseconds, sizeof milliseconds, "%03d", time.milliseconds);
    return "[" + DateOutput(zone, time.seconds, "%Y-%m-%d %H:%M:%S") + "." + milliseconds +
           DateOutput(zone, time.seconds, "%:z") + "]";
}

// The time stamp of one record stamped through record at the test clock.
std::string StampOf(prelta::CRecordLine& record)
{
    const std::string tag = "T";
    const std::string file = "f";
    const std::string text = "x";
    const prelta::RecordFields fields{3, tag, file, 1, text};
    prelta::CRecordDraft draft(fields, "\n");
    const std::string line(record.Stamp(draft, testNow.seconds));
    return line.substr(0, line.find(' ', line.find(' ') + 1));
}

// The seconds since 1970 that a stamp of the form to the millisecond stands
// for, in milliseconds: its local time less its offset.
long long MomentOf(const std::string& stamp)
{
    std::tm local{};
    int milliseconds = 0;
    char sign = '+';
    int hours = 0;
    int minutes = 0;
    if (std::sscanf(stamp.c_str(), "[%d-%d-%d %d:%d:%d.%d%c%d:%d]", &local.tm_year, &local.tm_mon,
                    &local.tm_mday, &local.tm_hour, &local.tm_min, &local.tm_sec, &milliseconds,
                    &sign, &hours, &minutes) != 10) {
        return -1;
    }
    local.tm_year -= 1900;
    local.tm_mon -= 1;
    const long long offset = (sign == '-' ? -1 : 1) * (hours * 3600LL + minutes * 60LL);
    return (static_cast<long long>(timegm(&local)) - offset) * 1000 + milliseconds;
}

struct ZoneCase {
    const char* zone;
    // Moments in order, each stamped after the one before through one record line.
    std::vector<prelta::platform::ClockTime> moments;
};

// Each moment's stamp is what date gives, the offset that a crash handler
// reads is the last stamp's, and the moments, read back from the stamps, never
// go back: across a change to summer time, where the local time skips an
// hour, and back, where it repeats one and only the offset tells them apart.
TEST(TimeZone, StampsAgreeWithDate)
{
    const ZoneCase cases[] = {
        {"UTC", {{1214903107, 123}, {1782907200, 0}}},
        // 2026-03-29 01:00 UTC: 02:00 CET becomes 03:00 CEST.
        {"Europe/Berlin",
         {{1768471200, 5}, {1774745999, 998}, {1774745999, 999}, {1774746000, 0}, {1774746000, 1}}},
        // 2026-10-25 01:00 UTC: 03:00 CEST becomes 02:00 CET.
        {"Europe/Berlin",
         {{1782907200, 250},
          {1792889999, 999},
          {1792890000, 0},
          {1792893599, 999},
          {1792893600, 0}}},
        {"Asia/Kolkata", {{1214903107, 123}, {1768471200, 999}}},
        {"Asia/Kathmandu", {{1214903107, 123}, {1768471200, 999}}},
        // Winter -03:30, summer -02:30, and the change of 2026-03-08 05:30 UTC.
        {"America/St_Johns",
         {{1768471200, 42}, {1772947799, 999}, {1772947800, 0}, {1782907200, 7}}},
    };
    for (const ZoneCase& c : cases) {
        SCOPED_TRACE(c.zone);
        const ZoneScope zone(c.zone);
        prelta::CRecordLine record;
        record.UseMilliseconds(TestClock);
        long long lastMoment = -1;
        for (const prelta::platform::ClockTime& moment : c.moments) {
            testNow = moment;
            const std::string stamp = StampOf(record);
            const std::string expected = ExpectedStamp(c.zone, moment);
            EXPECT_EQ(stamp, expected) << moment.seconds;
            const std::string offset = expected.substr(expected.size() - 7, 6);
            const int offsetSeconds =
                (offset[0] == '-' ? -1 : 1) *
                (std::stoi(offset.substr(1, 2)) * 3600 + std::stoi(offset.substr(4, 2)) * 60);
            EXPECT_EQ(record.StampOffsetSeconds(), offsetSeconds) << moment.seconds;
            const long long stampMoment = MomentOf(stamp);
            EXPECT_EQ(stampMoment, moment.seconds * 1000LL + moment.milliseconds) << stamp;
            EXPECT_GT(stampMoment, lastMoment) << stamp;
            lastMoment = stampMoment;
        }
    }
}

// Without the key the same zones give the form to the second, as date does,
// and the offset is still kept for a crash handler.
TEST(TimeZone, FormToTheSecondInEachZone)
{
    const struct {
        const char* zone;
        std::time_t second;
    } cases[] = {
        {"Europe/Berlin", 1774745999},    {"Europe/Berlin", 1774746000},
        {"Europe/Berlin", 1792890000},    {"Asia/Kathmandu", 1214903107},
        {"America/St_Johns", 1782907200},
    };
    for (const auto& c : cases) {
        const ZoneScope zone(c.zone);
        prelta::CRecordLine record;
        testNow = {c.second, 500};
        EXPECT_EQ(StampOf(record), "[" + DateOutput(c.zone, c.second, "%Y-%m-%d %H:%M:%S") + "]")
            << c.zone << " " << c.second;
        EXPECT_FALSE(record.StampsMilliseconds());
        const std::string offset = DateOutput(c.zone, c.second, "%z");
        const int offsetSeconds =
            (offset[0] == '-' ? -1 : 1) *
            (std::stoi(offset.substr(1, 2)) * 3600 + std::stoi(offset.substr(3, 2)) * 60);
        EXPECT_EQ(record.StampOffsetSeconds(), offsetSeconds) << c.zone << " " << c.second;
    }
}

// The C library converts to local time once for each new second, however many
// records that second has, in either form.
TEST(TimeZone, LocalTimeOncePerSecond)
{
    const ZoneScope zone("Europe/Berlin");
    for (const bool milliseconds : {false, true}) {
        SCOPED_TRACE(milliseconds ? "to the millisecond" : "to the second");
        prelta::CRecordLine record;
        if (milliseconds) record.UseMilliseconds(TestClock);
        const int before = localTimeConversions;
        for (int step = 0; step < 3000; ++step) {
            testNow = {1792889998 + step / 1000, step % 1000};
            StampOf(record);
        }
        EXPECT_EQ(localTimeConversions - before, 3);
    }
}

}  // namespace
