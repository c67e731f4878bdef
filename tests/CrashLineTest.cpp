// The crash line and its time stamp, built without the C runtime.
#include <gtest/gtest.h>

#include <ctime>
#include <limits>
#include <string>

#include "crash/CrashLine.h"
#include "crash/UtcOffset.h"

namespace {

using prelta::crash::StampForm;
using prelta::platform::CrashFacts;
using prelta::platform::CrashTime;

// Whether the system's time_t holds seconds: 32-bit Windows' ends in 2038.
bool Representable(long long seconds)
{
    return seconds <= static_cast<long long>(std::numeric_limits<std::time_t>::max());
}

std::string Stamp(StampForm form, long long seconds, int milliseconds, long offset)
{
    char out[prelta::crash::kLongestCrashStamp];
    CrashTime now;
    now.seconds = static_cast<std::time_t>(seconds);
    now.milliseconds = milliseconds;
    return std::string(out, prelta::crash::FormatCrashStamp(form, now, offset, out));
}

std::string Line(const CrashFacts& facts, std::size_t size = prelta::crash::kCrashLineSize,
                 const char* lineEnd = "\n")
{
    char out[prelta::crash::kCrashLineSize];
    return std::string(out, prelta::crash::BuildCrashLine(facts, "[stamp]", lineEnd, out, size));
}

// Calendar edges: leap days, the turn of a century that is not a leap year
// and one that is, the epoch, the 32-bit limit, and offsets that carry the
// local time into another day, month and year.
TEST(CrashLine, StampOfBothForms)
{
    struct Case {
        long long seconds;
        int milliseconds;
        long offset;
        const char* seconds_form;
        const char* milliseconds_form;
    };
    const Case cases[] = {
        {0, 0, 0, "[1970-01-01 00:00:00]", "[1970-01-01 00:00:00.000+00:00]"},
        {951782400, 7, 0, "[2000-02-29 00:00:00]", "[2000-02-29 00:00:00.007+00:00]"},
        {4107542399, 999, 0, "[2100-02-28 23:59:59]", "[2100-02-28 23:59:59.999+00:00]"},
        {4107542400, 0, 0, "[2100-03-01 00:00:00]", "[2100-03-01 00:00:00.000+00:00]"},
        {1709164800, 42, 3600, "[2024-02-29 01:00:00]", "[2024-02-29 01:00:00.042+01:00]"},
        {2147483647, 0, 0, "[2038-01-19 03:14:07]", "[2038-01-19 03:14:07.000+00:00]"},
        {1767225599, 500, 20700, "[2026-01-01 05:44:59]", "[2026-01-01 05:44:59.500+05:45]"},
        {1767225600, 1, -12600, "[2025-12-31 20:30:00]", "[2025-12-31 20:30:00.001-03:30]"},
        {1215000000, 0, 7200, "[2008-07-02 14:00:00]", "[2008-07-02 14:00:00.000+02:00]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        if (!Representable(c.seconds)) continue;
        EXPECT_EQ(Stamp(StampForm::kSeconds, c.seconds, c.milliseconds, c.offset), c.seconds_form);
        EXPECT_EQ(Stamp(StampForm::kMilliseconds, c.seconds, c.milliseconds, c.offset),
                  c.milliseconds_form);
    }
}

// The offset kept from a local time is what that time differs from UTC by,
// also across the end of a month and a year.
TEST(CrashLine, OffsetKeptFromALocalTime)
{
    struct Case {
        long long utc;
        long offset;
    };
    const Case cases[] = {{1215000000, 7200}, {1767225600, -12600}, {1767225599, 20700},
                          {951782400, 0},     {0, -3600},           {4107542400, 50400}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utc);
        if (!Representable(c.utc)) continue;
        const std::tm local = prelta::crash::CivilTimeOfSeconds(c.utc + c.offset);
        EXPECT_EQ(prelta::crash::SecondsOfCivilTime(local), c.utc + c.offset);
        prelta::crash::KeepUtcOffset(static_cast<std::time_t>(c.utc), local);
        EXPECT_EQ(prelta::crash::KeptUtcOffset(), c.offset);
    }
}

// Each crash's text: its name and number, where it happened, the address it
// accessed and how, and the thread; a piece the system did not give is left
// out.
TEST(CrashLine, TextOfEachKindOfCrash)
{
    CrashFacts segv;
    segv.name = "SIGSEGV";
    segv.number = 11;
    segv.hasInstruction = true;
    segv.instruction = 0x1234abcd;
    segv.module = "host";
    segv.moduleOffset = 0x12c4;
    segv.hasAccess = true;
    segv.accessKind = "write";
    segv.thread = 4242;

    CrashFacts unlocated = segv;
    unlocated.module = nullptr;
    unlocated.accessKind = nullptr;

    CrashFacts abort;
    abort.name = "SIGABRT";
    abort.number = 6;
    abort.thread = 7;

    CrashFacts violation;
    violation.name = "EXCEPTION_ACCESS_VIOLATION";
    violation.number = 0xC0000005;
    violation.numberInHex = true;
    violation.hasInstruction = true;
    violation.module = "host.exe";
    violation.moduleOffset = 0x1539;
    violation.hasAccess = true;
    violation.accessAddress = 0x10;
    violation.accessKind = "read";
    violation.thread = 36;

    CrashFacts breakpoint = violation;
    breakpoint.name = "EXCEPTION_BREAKPOINT";
    breakpoint.number = 0x80000003;
    breakpoint.hasAccess = false;

    const std::string head = "[stamp] CRIT CRASH crash(line 0):  ";
    EXPECT_EQ(Line(segv), head + "SIGSEGV (11) at host+0x12c4, address 0x0 (write), thread 4242\n");
    EXPECT_EQ(Line(unlocated), head + "SIGSEGV (11) at 0x1234abcd, address 0x0, thread 4242\n");
    EXPECT_EQ(Line(abort), head + "SIGABRT (6), thread 7\n");
    EXPECT_EQ(Line(violation),
              head +
                  "EXCEPTION_ACCESS_VIOLATION (0xC0000005) at host.exe+0x1539, address 0x10 "
                  "(read), thread 36\n");
    EXPECT_EQ(Line(breakpoint, prelta::crash::kCrashLineSize, "\r\n"),
              head + "EXCEPTION_BREAKPOINT (0x80000003) at host.exe+0x1539, thread 36\r\n");
}

// A module name beyond ASCII is written with "?" for each byte beyond it, so
// that the line is valid in every encoding; one too long is cut; a line that
// does not fit its buffer still ends with its line end.
TEST(CrashLine, ModuleNamesAndLinesCutToFit)
{
    CrashFacts facts;
    facts.name = "SIGILL";
    facts.number = 4;
    facts.hasInstruction = true;
    facts.module = "h\xC3\xB6st\tx";
    facts.moduleOffset = 0x10;
    EXPECT_NE(Line(facts).find(" at h??st?x+0x10, "), std::string::npos) << Line(facts);

    const std::string longName(300, 'm');
    facts.module = longName.c_str();
    EXPECT_NE(Line(facts).find(" at " + std::string(128, 'm') + "+0x10, "), std::string::npos);

    const std::string cut = Line(facts, 40, "\r\n");
    EXPECT_EQ(cut.size(), 40u);
    EXPECT_EQ(cut.substr(38), "\r\n");
}

}  // namespace
