// TraceTime=ms: each record's time stamp has the milliseconds and the offset
// from UTC; any other value keeps the stamp to the second.
#include <chrono>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "TraceTestSupport.h"
#include "ZoneOffset.h"

namespace {

// "[2008-07-01 09:05:07.123+02:00] ", with the parts as groups.
const std::regex kMillisecondStamp(
    "^\\[(\\d{4})-(\\d\\d)-(\\d\\d) "
    "(\\d\\d):(\\d\\d):(\\d\\d)\\.(\\d{3})([+-])(\\d\\d):(\\d\\d)\\] ");

long long MillisecondsNow()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

long long DaysFromCivil(long long year, int month, int day)
{
    year -= month <= 2 ? 1 : 0;
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const long long yearOfEra = year - era * 400;
    const long long dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    return era * 146097 + yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear - 719468;
}

// A stamp of the form to the millisecond: the moment it stands for (its local
// time less its offset, in milliseconds since 1970) and its offset in minutes.
struct Stamp {
    long long moment = -1;
    int offsetMinutes = 0;
};

bool ParseStamp(const std::string& line, Stamp& stamp)
{
    std::smatch parts;
    if (!std::regex_search(line, parts, kMillisecondStamp)) return false;
    const auto part = [&](int i) { return std::atoi(parts[i].str().c_str()); };
    stamp.offsetMinutes = (parts[8] == "-" ? -1 : 1) * (part(9) * 60 + part(10));
    const long long localSeconds = DaysFromCivil(part(1), part(2), part(3)) * 86400 +
                                   part(4) * 3600LL + part(5) * 60LL + part(6);
    stamp.moment = (localSeconds - stamp.offsetMinutes * 60LL) * 1000 + part(7);
    return true;
}

class TraceTimeTest : public TraceTest
{
protected:
    std::vector<std::string> WrittenWith(const std::string& settings)
    {
        WriteRunInfo("[TraceSet]\n" + settings);
        CPreltaTrace* trace = Start();
        trace->Traceout(1, "TAG", "D:\\src\\time.cpp", 7, "stamped");
        CPreltaTrace::destroy();
        return ReadLines(LogPath("trace_0.txt"));
    }
};

// ms in any case gives the form to the millisecond; anything else, or no
// key, the stamp to the second exactly as before.
TEST_F(TraceTimeTest, FormOfEachValue)
{
    const struct {
        const char* settings;
        bool milliseconds;
    } cases[] = {
        {"TraceTime=ms\n", true},    {"TraceTime=MS\n", true},
        {"tracetime = mS\n", true},  {"", false},
        {"TraceTime=\n", false},     {"TraceTime=s\n", false},
        {"TraceTime=msec\n", false}, {"TraceTime=1\n", false},
        {"TraceTime=m s\n", false},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> lines = WrittenWith(c.settings);
        ASSERT_EQ(lines.size(), 1u) << c.settings;
        const std::string& line = lines[0];
        Stamp stamp;
        EXPECT_EQ(ParseStamp(line, stamp), c.milliseconds) << c.settings << line;
        if (!c.milliseconds) {
            EXPECT_TRUE(StartsWithTimestamp(line)) << c.settings << line;
            EXPECT_EQ(line.substr(kTimestampLength), " CRIT TAG time.cpp(line 7):  stamped")
                << c.settings;
        }
    }
}

// Each line's milliseconds lie within its own Traceout call, by the system's
// clock, and its offset is the zone's at that moment. The suite runs this
// once more for each zone of tests/CMakeLists.txt, with TZ set.
TEST_F(TraceTimeTest, MillisecondsAndOffsetOfEachLine)
{
    WriteRunInfo("[TraceSet]\nTraceTime=ms\n");
    CPreltaTrace* trace = Start();
    constexpr int kRecords = 300;
    std::vector<long long> before(kRecords);
    std::vector<long long> after(kRecords);
    for (int i = 0; i < kRecords; ++i) {
        before[i] = MillisecondsNow();
        trace->Traceout(1, "TAG", "time.cpp", i, "record");
        after[i] = MillisecondsNow();
    }
    CPreltaTrace::destroy();
    const std::vector<std::string> lines = ReadLines(LogPath("trace_0.txt"));
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kRecords));
    const char* zone = std::getenv("TZ");
    SCOPED_TRACE(std::string("TZ=") + (zone != nullptr ? zone : "(not set)"));
    long long checkedSecond = -1;
    for (int i = 0; i < kRecords; ++i) {
        Stamp stamp;
        ASSERT_TRUE(ParseStamp(lines[i], stamp)) << lines[i];
        EXPECT_GE(stamp.moment, before[i]) << lines[i];
        EXPECT_LE(stamp.moment, after[i]) << lines[i];
        const long long second = stamp.moment / 1000;
        if (second != checkedSecond) {
            EXPECT_EQ(stamp.offsetMinutes, ZoneOffsetMinutes(static_cast<std::time_t>(second)))
                << lines[i];
            checkedSecond = second;
        }
    }
}

// With the keys it meets on the record path: a record built in the shared
// buffer (too large for its draft, or UTF-8 text converted there) has the
// same stamp, and across a file switch each file's stamps never go back.
TEST_F(TraceTimeTest, WithTheKeysItMeets)
{
    WriteRunInfo("[TraceSet]\nTraceTime=ms\nTraceEncoding=UTF-8\nTraceMaxFiles=2\n");
    CPreltaTrace* trace = Start();
    const std::string large(3000, 'x');
    trace->Traceout(1, "BIG", "time.cpp", 1, large);
    trace->Traceout(1, "NOT", "time.cpp", 2,
                    "Gr\xF6\xDF"
                    "e");
    TraceNumbered(trace, 3, CPreltaTrace::FILE_MAX_RECORD_COUNT);
    CPreltaTrace::destroy();
    std::size_t records = 0;
    for (const char* name : {"trace_0.txt", "trace_1.txt"}) {
        long long last = -1;
        for (const std::string& line : ReadLines(LogPath(name))) {
            Stamp stamp;
            ASSERT_TRUE(ParseStamp(line, stamp)) << name << ": " << line;
            EXPECT_GE(stamp.moment, last) << name << ": the time goes back at " << line;
            last = stamp.moment;
            ++records;
        }
    }
    EXPECT_EQ(records, CPreltaTrace::FILE_MAX_RECORD_COUNT + 2u);
    const std::vector<std::string> first = ReadLines(LogPath("trace_0.txt"));
    ASSERT_GE(first.size(), 2u);
    EXPECT_EQ(first[0].substr(first[0].find("] ") + 2), "CRIT BIG time.cpp(line 1):  " + large);
}

}  // namespace
