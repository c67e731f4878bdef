// TraceReload=1: a running host follows TraceLevel in RunInfo.ini, and a
// silent trace file is tried again, all from inside the host's own calls. The
// host here is the test's one thread, which traces a record every 10 ms and
// rewrites RunInfo.ini between two of them.
#include <atomic>
#include <chrono>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "TraceTestSupport.h"

namespace {

using Clock = std::chrono::steady_clock;

// How long a change may take to show: a look at most once a second, made by
// one of the next records (within 2 s on a quiet machine; more room here,
// since a Wine suite run beside many others was seen to need more).
constexpr std::chrono::milliseconds kFollowLimit{4000};
// How long a test watches for something that must not happen.
constexpr std::chrono::milliseconds kQuietWatch{1500};

class TraceReloadTest : public TraceTest
{
protected:
    std::uintmax_t TraceFileSize() const
    {
        std::error_code error;
        const std::uintmax_t size = fs::file_size(LogPath("trace_0.txt"), error);
        return error ? 0 : size;
    }

    // Traces a record of level every 10 ms, numbered on from _next, until
    // one reaches the file (true) or limit has passed (false). The library
    // starts no thread meanwhile.
    bool TracesUntilWritten(CPreltaTrace* trace, int level, std::chrono::milliseconds limit)
    {
        const Clock::time_point end = Clock::now() + limit;
        while (Clock::now() < end) {
            const std::uintmax_t before = TraceFileSize();
            TraceNext(trace, level);
            if (TraceFileSize() != before) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // The same until one is dropped (true) or limit has passed (false).
    bool TracesUntilDropped(CPreltaTrace* trace, int level, std::chrono::milliseconds limit)
    {
        const Clock::time_point end = Clock::now() + limit;
        while (Clock::now() < end) {
            const std::uintmax_t before = TraceFileSize();
            TraceNext(trace, level);
            if (TraceFileSize() == before) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    void TraceNext(CPreltaTrace* trace, int level)
    {
        trace->Traceout(level, "HOST", "host.cpp", _next, "record " + std::to_string(_next));
        ++_next;
        // Counted from the first record on: under Wine start-up's shell calls
        // may leave a thread of Wine's own.
        if (_threads == 0) _threads = ThreadCount();
        EXPECT_EQ(ThreadCount(), _threads) << "a thread came or went";
    }

    int _next = 1;
    int _threads = 0;
};

const struct {
    const char* name;
    const char* reloadKey;
    bool follows;
} kFollowCases[] = {
    {"with TraceReload=1", "TraceReload=1\n", true},
    {"without the key", "", false},
    {"with TraceReload=0", "TraceReload=0\n", false},
};

// Level-4 records appear within two seconds of TraceLevel=4, and stop within
// two seconds of TraceLevel=1; without the key the level is start-up's.
TEST_F(TraceReloadTest, RunningHostFollowsTraceLevelOnlyWithTheKey)
{
    for (const auto& c : kFollowCases) {
        SCOPED_TRACE(c.name);
        const std::string settings = std::string("[TraceSet]\n") + c.reloadKey;
        WriteRunInfo(settings + "TraceLevel=1\n");
        CPreltaTrace* trace = Start();
        EXPECT_FALSE(TracesUntilWritten(trace, 4, std::chrono::milliseconds(300)));

        WriteRunInfo(settings + "TraceLevel=4\n");
        if (!c.follows) {
            EXPECT_FALSE(TracesUntilWritten(trace, 4, kFollowLimit + kQuietWatch));
            EXPECT_EQ(trace->GetTraceLevel(), 1);
            CPreltaTrace::destroy();
            continue;
        }
        EXPECT_TRUE(TracesUntilWritten(trace, 4, kFollowLimit)) << "TraceLevel=4 not followed";
        EXPECT_EQ(trace->GetTraceLevel(), 4);

        WriteRunInfo(settings + "TraceLevel=1\n");
        EXPECT_TRUE(TracesUntilDropped(trace, 4, kFollowLimit)) << "TraceLevel=1 not followed";
        EXPECT_FALSE(TracesUntilWritten(trace, 4, std::chrono::milliseconds(300)));
        EXPECT_TRUE(TracesUntilWritten(trace, 1, std::chrono::milliseconds(100)));
        CPreltaTrace::destroy();
    }
}

// Threads whose records are all dropped until the level changes: one of their
// drops makes the look, under the lock, and then every line they write stays
// whole.
TEST_F(TraceReloadTest, SeveralThreadsFollowTheLevelTogether)
{
    WriteRunInfo("[TraceSet]\nTraceReload=1\nTraceLevel=1\n");
    CPreltaTrace* trace = Start();
    std::atomic<bool> running{true};
    std::vector<std::thread> hosts;
    for (int t = 0; t < 4; ++t) {
        hosts.emplace_back([&, t] {
            for (int i = 0; running; ++i) {
                trace->Traceout(4, "T" + std::to_string(t), "host.cpp", i, "x");
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    WriteRunInfo("[TraceSet]\nTraceReload=1\nTraceLevel=4\n");
    const Clock::time_point end = Clock::now() + kFollowLimit;
    while (trace->GetTraceLevel() != 4 && Clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(trace->GetTraceLevel(), 4);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    running = false;
    for (std::thread& host : hosts) host.join();
    CPreltaTrace::destroy();

    const std::vector<std::string> lines = ReadLines(LogPath("trace_0.txt"));
    std::size_t info = 0;
    for (const std::string& line : lines) {
        EXPECT_TRUE(StartsWithTimestamp(line)) << line;
        if (WithoutTimestamp(line).rfind("INFO ", 0) == 0) ++info;
    }
    EXPECT_GT(info, 0u);
}

// RunInfo.ini caught empty, without TraceLevel, cut short after a key's "=",
// or gone keeps the level (the default, 3, would let level-3 records through;
// an empty TraceLevel reads as 0) and the following: the file written whole
// afterwards is still followed.
TEST_F(TraceReloadTest, EmptyKeylessOrMissingRunInfoKeepsTheLevel)
{
    WriteRunInfo("[TraceSet]\nTraceReload=1\nTraceLevel=1\n");
    CPreltaTrace* trace = Start();
    const struct {
        const char* name;
        const char* text;  // null: no file
    } kCases[] = {
        {"empty", ""},
        {"without TraceLevel", "[TraceSet]\nTraceReload=1\nTracePath=other_0.txt\n"},
        {"without either key", "[TraceSet]\nTracePath=other_0.txt\n"},
        {"cut short after TraceLevel=", "[TraceSet]\nTraceReload=1\nTraceLevel="},
        {"cut short after TraceReload=", "[TraceSet]\nTraceLevel=1\nTraceReload="},
        {"missing", nullptr},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        if (c.text == nullptr) {
            fs::remove(RunInfoPath());
        } else {
            WriteRunInfo(c.text);
        }
        EXPECT_FALSE(TracesUntilWritten(trace, 3, kQuietWatch));
        EXPECT_EQ(trace->GetTraceLevel(), 1);
    }
    WriteRunInfo("[TraceSet]\nTraceReload=1\nTraceLevel=4\n");
    EXPECT_TRUE(TracesUntilWritten(trace, 4, kFollowLimit)) << "no longer followed";
    EXPECT_EQ(trace->GetOutFilePath(), LogPath("trace_0.txt")) << "TracePath was followed";
}

// The Log folder missing at start-up leaves the object silent; once it is
// there the file is opened, its first record counting the records dropped.
TEST_F(TraceReloadTest, LogFolderCreatedLaterGetsTheRecordsAfterACountOfTheDropped)
{
    RemoveLogFolder();
    WriteRunInfo("[TraceSet]\nTraceReload=1\nTraceLevel=3\n");
    const std::time_t before = std::time(nullptr);
    CPreltaTrace* trace = Start();
    const std::time_t after = std::time(nullptr);
    for (int i = 0; i < 5; ++i) TraceNext(trace, 4);  // dropped by the level: not counted
    for (int i = 0; i < 7; ++i) TraceNext(trace, 2);
    fs::create_directories(LogFolder());
    const int firstAfter = _next;
    ASSERT_TRUE(TracesUntilWritten(trace, 2, kFollowLimit)) << "the file was not tried again";
    TraceNext(trace, 2);
    CPreltaTrace::destroy();

    const std::vector<std::string> lines = ReadLines(LogPath("trace_0.txt"));
    ASSERT_EQ(lines.size(), 3u);
    const int dropped = 7 + (_next - 2 - firstAfter);
    // Since the start: the second before or after it.
    const auto notice = [&](std::time_t since) {
        return "CRIT TRACE PreltaTrace(line 0):  the trace file is written again: " +
               std::to_string(dropped) + " records dropped since " +
               LocalTimestamp(since).substr(1, 19) + ", when it could not be written";
    };
    const std::string first = WithoutTimestamp(lines[0]);
    EXPECT_TRUE(first == notice(before) || first == notice(after)) << first;
    EXPECT_EQ(WithoutTimestamp(lines[1]), "ERRO HOST host.cpp(line " + std::to_string(_next - 2) +
                                              "):  record " + std::to_string(_next - 2));
    EXPECT_EQ(WithoutTimestamp(lines[2]), "ERRO HOST host.cpp(line " + std::to_string(_next - 1) +
                                              "):  record " + std::to_string(_next - 1));
}

// Without the key a silent object stays silent, as it always has.
TEST_F(TraceReloadTest, LogFolderCreatedLaterStaysUnwrittenWithoutTheKey)
{
    RemoveLogFolder();
    WriteRunInfo("[TraceSet]\nTraceLevel=3\n");
    CPreltaTrace* trace = Start();
    fs::create_directories(LogFolder());
    EXPECT_FALSE(TracesUntilWritten(trace, 2, kFollowLimit + kQuietWatch));
}

// TraceTime keeps its start-up form while the level follows the file: the
// record that counts the dropped ones and the records that the raised level
// lets through are stamped as start-up chose, also when the rewritten file
// says otherwise.
TEST_F(TraceReloadTest, StampsKeepTheStartUpFormAcrossReloadAndReopening)
{
    const std::regex millisecondStamp(
        R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d\] )");
    const struct {
        const char* name;
        const char* atStart;
        const char* rewritten;
        bool milliseconds;
    } kCases[] = {
        {"to the millisecond", "TraceTime=ms\n", "", true},
        {"to the second", "", "TraceTime=ms\n", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        RemoveLogFolder();
        WriteRunInfo(std::string("[TraceSet]\nTraceReload=1\nTraceLevel=1\n") + c.atStart);
        CPreltaTrace* trace = Start();
        for (int i = 0; i < 3; ++i) TraceNext(trace, 1);  // dropped: the file is silent
        fs::create_directories(LogFolder());
        WriteRunInfo(std::string("[TraceSet]\nTraceReload=1\nTraceLevel=4\n") + c.rewritten);
        // The look is made by a dropped record, which writes only the count.
        ASSERT_TRUE(TracesUntilWritten(trace, 4, kFollowLimit)) << "neither reopened nor followed";
        TraceNext(trace, 4);
        TraceNext(trace, 4);
        CPreltaTrace::destroy();

        const std::vector<std::string> lines = ReadLines(LogPath("trace_0.txt"));
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_NE(
            lines[0].find(" CRIT TRACE PreltaTrace(line 0):  the trace file is written again"),
            std::string::npos)
            << lines[0];
        for (const std::string& line : lines) {
            EXPECT_EQ(std::regex_search(line, millisecondStamp), c.milliseconds) << line;
            if (!c.milliseconds) {
                EXPECT_TRUE(StartsWithTimestamp(line)) << line;
            }
        }
        EXPECT_NE(lines[1].find(" INFO HOST host.cpp(line "), std::string::npos) << lines[1];
        EXPECT_NE(lines[2].find(" INFO HOST host.cpp(line "), std::string::npos) << lines[2];
    }
}

}  // namespace
