// TraceCrash=1 seen from hosts that crash (CrashHost.cpp): how each ends,
// with and without the key, and what its trace file holds.
#include <cstdio>
#include <string>
#include <vector>

#include "TraceTestSupport.h"
#include "crash/CrashHostRun.h"

namespace {

constexpr int kRecords = 20;  // as CrashHost.cpp writes them
// A crash that meets another thread is run several times, to meet it at
// different moments.
constexpr int kRunsOfARace = 3;
constexpr double kMostSecondsToEnd = 2;
constexpr int kHangLimitSeconds = 60;
const std::string kMarker = "crashing";
const std::string kCrashRecord = " CRIT CRASH crash(line 0):  ";

// The sanitizers' handlers of SIGSEGV come after the library's, as a host's
// own would: the crash does not end the process there, and other threads'
// records go on while they report.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitizerHandlesFaults = true;
#else
constexpr bool kSanitizerHandlesFaults = false;
#endif

struct CrashCase {
    const char* crashCase;
    // How the crash line names the crash on POSIX and on Windows; null where
    // the host handles it itself and no crash line is written.
    const char* signal;
    const char* exception;
    bool race = false;
};

constexpr char kAccessViolation[] = "EXCEPTION_ACCESS_VIOLATION (0xC0000005)";

const CrashCase kCrashCases[] = {
    {"null-write", "SIGSEGV (11)", kAccessViolation},
    {"divide-by-zero", "SIGFPE (8)", "EXCEPTION_INT_DIVIDE_BY_ZERO (0xC0000094)"},
    {"abort", "SIGABRT (6)", "SIGABRT (22)"},
    {"uncaught-exception", "SIGABRT (6)", "SIGABRT (22)"},
    {"trap", "SIGILL (4)", "EXCEPTION_ILLEGAL_INSTRUCTION (0xC000001D)"},
    {"stack-overflow", "SIGSEGV (11)", "EXCEPTION_STACK_OVERFLOW (0xC00000FD)"},
    // The main thread crashes while a second one writes records in a loop.
    {"beside-writer", "SIGSEGV (11)", kAccessViolation, true},
    // A second thread crashes while the first holds the object's lock.
    {"while-lock-held", "SIGSEGV (11)", kAccessViolation, true},
    // The host's own fault handler, installed before instance, ends it after
    // the crash line.
    {"own-handler", "SIGSEGV (11)", kAccessViolation},
    // Handled by the host itself: no crash line, and the host goes on.
    {"caught-exception", nullptr, nullptr},
    {"repaired-fault", nullptr, nullptr},
    // SIGABRT raised in a host that ignores it: no crash, and the host goes on.
    {"ignored-abort-signal", nullptr, nullptr},
};

std::string LineList(const std::vector<std::string>& lines)
{
    std::string list;
    for (const std::string& line : lines) list += "\n  " + line;
    return list;
}

// What is wrong with the lines a crash host left; empty when nothing is. Each
// line a whole record; the host's records all there, in order; the crash
// line last, and once, when the crash has one; none otherwise, and the host
// went on.
//
// Where the system may write the crash line over a line another thread
// writes at that moment (overlapOfLines), that line and the crash line may be
// torn, and only the host's own records are looked at.
std::string FaultsOf(const std::vector<std::string>& lines, const char* crashName,
                     bool overlapOfLines = false)
{
    std::size_t nextRecord = 1;
    std::size_t crashLines = 0;
    bool wentOn = false;
    for (const std::string& line : lines) {
        if (!StartsWithTimestamp(line) || line.find("(line ") == std::string::npos ||
            line.find("):  ") == std::string::npos) {
            if (!overlapOfLines) return "a torn line: " + line;
            continue;
        }
        if (line.find(kCrashRecord) != std::string::npos) ++crashLines;
        if (line.find(" HOST ") == std::string::npos) continue;
        const std::string expected =
            nextRecord <= kRecords ? "record " + std::to_string(nextRecord) : kMarker;
        if (line.size() >= expected.size() &&
            line.compare(line.size() - expected.size(), expected.size(), expected) == 0) {
            ++nextRecord;
        }
        wentOn = wentOn || line.find("went on") != std::string::npos;
    }
    if (nextRecord != kRecords + 2) return "records missing or out of order";
    if (overlapOfLines && crashName != nullptr) return "";
    if (crashName == nullptr) {
        if (crashLines != 0) return "a crash line for a crash the host handled";
        return wentOn ? "" : "the host did not go on";
    }
    if (crashLines != 1) return std::to_string(crashLines) + " crash lines";
    // Last, but for the one line another thread may have been writing then,
    // or all that it writes while a sanitizer's handler reports the fault.
    std::size_t last = lines.size() - 1;
    std::size_t writerLinesAfter = 0;
    while (last > 0 && lines[last].find(" WRITER ") != std::string::npos &&
           (writerLinesAfter < 1 || kSanitizerHandlesFaults)) {
        --last;
        ++writerLinesAfter;
    }
    if (lines[last].find(kCrashRecord + crashName) == std::string::npos) {
        return "the crash line of " + std::string(crashName) + " is not last";
    }
    return "";
}

class CrashTest : public TraceTest
{
protected:
    HostEnd Run(const char* crashCase, bool withKey)
    {
        WriteRunInfo(std::string("[TraceSet]\nTraceLevel=3\n") + (withKey ? "TraceCrash=1\n" : ""));
        for (const fs::path& file : TraceFiles()) fs::remove(file);
        return RunCrashHost(crashCase, TraceFile(), kMarker, kHangLimitSeconds);
    }
    fs::path TraceFile() const { return LogFolder() / "trace_0.txt"; }
    // The trace files in order: a host that writes fast moves on to more.
    std::vector<fs::path> TraceFiles() const
    {
        std::vector<fs::path> files;
        char name[32];
        for (unsigned number = 0;; ++number) {
            std::snprintf(name, sizeof name, "trace_%X.txt", number);
            if (!fs::exists(LogFolder() / name)) return files;
            files.push_back(LogFolder() / name);
        }
    }
    // Their lines, but for a last line of the writer thread that the end of
    // the process cut short: the system ends a write at the kill, with or
    // without the key.
    std::vector<std::string> AllLines() const
    {
        std::vector<std::string> lines;
        std::string lastFile;
        for (const fs::path& file : TraceFiles()) {
            const std::vector<std::string> more = ReadLines(file);
            lines.insert(lines.end(), more.begin(), more.end());
            lastFile = ReadFileBytes(file);
        }
        const std::string end = LineEnd();
        const bool unfinished =
            lastFile.size() < end.size() ||
            lastFile.compare(lastFile.size() - end.size(), end.size(), end) != 0;
        if (!lines.empty() && unfinished && lines.back().find(" WRITER ") != std::string::npos) {
            lines.pop_back();
        }
        return lines;
    }
};

// Each crash ends the host as it ends without the key, within moments of its
// last record, and leaves a file whose last line is the crash line.
TEST_F(CrashTest, EachCrashIsRecordedAndEndsAsWithoutTheKey)
{
    for (const CrashCase& crash : kCrashCases) {
        SCOPED_TRACE(crash.crashCase);
        const std::string unrecordable = CrashUnrecordableBecause(crash.crashCase);
        if (!unrecordable.empty()) std::printf("%s: %s\n", crash.crashCase, unrecordable.c_str());
        const char* const name = !unrecordable.empty()    ? nullptr
                                 : CrashesAreExceptions() ? crash.exception
                                                          : crash.signal;
        const bool handled = crash.signal == nullptr;
        const std::string overlap = CrashLineMayOverlapBecause(crash.crashCase);
        if (!overlap.empty()) std::printf("%s: %s\n", crash.crashCase, overlap.c_str());
        const HostEnd without = Run(crash.crashCase, false);
        ASSERT_TRUE(without.ended) << "without the key";
        EXPECT_EQ(FaultsOf(AllLines(), nullptr), handled ? "" : "the host did not go on")
            << "without the key, the host neither writes a crash line nor goes on"
            << LineList(AllLines());
        for (int run = 0; run < (crash.race ? kRunsOfARace : 1); ++run) {
            const HostEnd with = Run(crash.crashCase, true);
            ASSERT_TRUE(with.ended) << "it hung";
            EXPECT_EQ(Describe(with), Describe(without));
            EXPECT_GE(with.secondsAfterMarker, 0);
            EXPECT_LT(with.secondsAfterMarker, kMostSecondsToEnd);
            const std::vector<std::string> lines = AllLines();
            EXPECT_EQ(FaultsOf(lines, name, !overlap.empty()),
                      handled || name != nullptr ? "" : "the host did not go on")
                << LineList(lines);
        }
    }
}

// Without the key the library installs nothing; with it, destroy puts back
// what start-up replaced, but leaves a handler installed over its own.
TEST_F(CrashTest, HandlersAreTheLibrarysOnlyWithTheKeyAndUntilDestroy)
{
    const std::string before = CurrentCrashHandlers();
    Start();
    EXPECT_EQ(CurrentCrashHandlers(), before) << "without the key";
    CPreltaTrace::destroy();

    InstallTestFaultHandler();
    const std::string hostsOwn = CurrentCrashHandlers();
    WriteRunInfo("[TraceSet]\nTraceCrash=1\n");
    Start();
    EXPECT_NE(CurrentCrashHandlers(), hostsOwn) << "with the key";
    CPreltaTrace::destroy();
    EXPECT_EQ(CurrentCrashHandlers(), hostsOwn) << "after destroy";

    Start();
    InstallDefaultFaultHandling();
    const std::string installedOver = CurrentFaultHandler();
    CPreltaTrace::destroy();
    EXPECT_EQ(CurrentFaultHandler(), installedOver) << "a handler installed over the library's";

    RemoveTestFaultHandler();
    EXPECT_EQ(CurrentCrashHandlers(), before);
}

// With TraceReload the crash line follows the level the host read last, as
// any record does: a crash after the level was raised from 0 is recorded, one
// after it was lowered to 0 is not, as the crash line is a CRIT record.
TEST_F(CrashTest, CrashLineFollowsTheLevelReadWhileTheHostRuns)
{
    const HostEnd without = Run("null-write", false);
    ASSERT_TRUE(without.ended) << "without the key";
    const char* const name = CrashesAreExceptions() ? kAccessViolation : "SIGSEGV (11)";
    const struct {
        const char* crashCase;  // the host rewrites RunInfo.ini to the case's level
        const char* levelAtStart;
        bool recorded;
    } kCases[] = {
        {"null-write-at-level-1", "0", true},
        {"null-write-at-level-0", "3", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.crashCase);
        WriteRunInfo(std::string("[TraceSet]\nTraceCrash=1\nTraceReload=1\nTraceLevel=") +
                     c.levelAtStart + "\n");
        for (const fs::path& file : TraceFiles()) fs::remove(file);
        const HostEnd end = RunCrashHost(c.crashCase, TraceFile(), kMarker, kHangLimitSeconds);
        ASSERT_TRUE(end.ended) << "it hung";
        EXPECT_EQ(Describe(end), Describe(without)) << "(exit code 3: the level was not followed)";
        const std::vector<std::string> lines = AllLines();
        if (c.recorded) {
            EXPECT_EQ(FaultsOf(lines, name), "") << LineList(lines);
            continue;
        }
        EXPECT_FALSE(lines.empty()) << "the records before the level was lowered";
        for (const std::string& line : lines) {
            EXPECT_TRUE(StartsWithTimestamp(line)) << line;
            EXPECT_EQ(line.find(kCrashRecord), std::string::npos) << line;
            EXPECT_EQ(line.find(" HOST "), std::string::npos) << "written at level 0: " << line;
        }
    }
}

}  // namespace
