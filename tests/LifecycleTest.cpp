/*
 * Checks when the trace object is built, reused and torn down, and what concurrent callers may
 * rely on. The single-threaded tests go through start, trace and destroy in turn, then judge the
 * result by the trace level, the current path and the lines on disk. The threaded tests join their
 * writers before reading any file, so the counts they compare are final.
 */
#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "TraceTestSupport.h"

namespace {

using LifecycleTest = TraceTest;

constexpr int kMax = CPreltaTrace::FILE_MAX_RECORD_COUNT;

TEST_F(LifecycleTest, LaterInstanceCallsReturnTheSameObjectAndReadNothing)
{
    CPreltaTrace* first = Start();
    // Changed settings make a second read visible: it would give level 1 and other_0.txt instead
    // of level 3.
    WriteRunInfo("[TraceSet]\nTraceLevel=1\nTracePath=Log\\other_0.txt\n");
    CPreltaTrace* second = CPreltaTrace::instance("another name");
    EXPECT_EQ(first, second);
    EXPECT_EQ(second->GetTraceLevel(), 3);
    EXPECT_FALSE(fs::exists(LogPath("other_0.txt")));
}

TEST_F(LifecycleTest, FileMaxRecordCountIsAnExportedConstant)
{
    const int& max = CPreltaTrace::FILE_MAX_RECORD_COUNT;  // needs the library's definition
    EXPECT_EQ(max, 3000);
}

TEST_F(LifecycleTest, DestroyWithoutObjectDoesNothing)
{
    CPreltaTrace::destroy();
    CPreltaTrace::destroy();
    EXPECT_EQ(Start()->GetTraceLevel(), 3);
}

TEST_F(LifecycleTest, InstanceAfterDestroyStartsAfresh)
{
    CPreltaTrace* trace = Start();
    TraceNumbered(trace, 0, 10);
    CPreltaTrace::destroy();
    ASSERT_EQ(ReadLines(LogPath("trace_0.txt")).size(), 10u);  // closed with every record

    WriteRunInfo("[TraceSet]\nTraceLevel=2\n");
    trace = Start();
    EXPECT_EQ(trace->GetTraceLevel(), 2);
    EXPECT_EQ(fs::file_size(LogPath("trace_0.txt")), 0u);
    // Had the 10 records of the earlier object still counted, the switch would come after 2990 of
    // these.
    TraceNumbered(trace, 0, kMax);  // the count restarted: all fit before a switch
    // Level 3 is above the trace level of 2, so this call adds no line, yet the path has moved on
    // after it.
    trace->Traceout(3, "T", "f", 1, "dropped");
    EXPECT_EQ(ReadLines(LogPath("trace_0.txt")).size(), static_cast<size_t>(kMax));
    EXPECT_EQ(trace->GetOutFilePath(), LogPath("trace_1.txt"));
}

// Start-up reads a large RunInfo.ini, so the racing calls meet while it runs.
TEST_F(LifecycleTest, RacingFirstCallsBuildOneObject)
{
    WriteLargeRunInfo("TraceLevel=3\n");
    std::atomic<bool> go{false};
    std::vector<CPreltaTrace*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i) {
        // The index is captured by value because the loop goes on changing it. Each thread writes
        // its own slot of a vector that is no longer resized, so the slots need no lock.
        threads.emplace_back([&, i] {
            while (!go) std::this_thread::yield();
            seen[i] = CPreltaTrace::instance("race");
            seen[i]->Traceout(1, "T", "f", static_cast<int>(i), "x");
        });
    }
    go = true;
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(std::set<CPreltaTrace*>(seen.begin(), seen.end()).size(), 1u);
    EXPECT_EQ(ReadLines(LogPath("trace_0.txt")).size(), seen.size());
}

// Threads writing across a switch, with another reading the path meanwhile:
// every record lands exactly once, whole, and each file holds 3000 at most.
TEST_F(LifecycleTest, ThreadsWriteWholeLinesAcrossASwitch)
{
    CPreltaTrace* trace = Start();
    constexpr int kThreads = 4;
    constexpr int kPerThread = 1000;
    std::atomic<bool> writing{true};
    std::thread reader([&] {
        while (writing) EXPECT_FALSE(trace->GetOutFilePath().empty());
    });
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        // Each thread gets its own range, for example 2000 to 2999 for t = 2, so a number seen
        // twice means a record written twice.
        writers.emplace_back([trace, t] { TraceNumbered(trace, t * kPerThread, kPerThread); });
    }
    for (std::thread& t : writers) t.join();
    // Cleared only after the writers are joined, so that the reader keeps asking for the path
    // throughout the switch.
    writing = false;
    reader.join();

    std::vector<std::string> lines = ReadLines(LogPath("trace_0.txt"));
    EXPECT_EQ(lines.size(), static_cast<size_t>(kMax));
    const std::vector<std::string> second = ReadLines(LogPath("trace_1.txt"));
    EXPECT_EQ(second.size(), static_cast<size_t>(kThreads * kPerThread - kMax));
    lines.insert(lines.end(), second.begin(), second.end());

    std::set<int> numbers;
    for (const std::string& line : lines) {
        const std::size_t at = line.find("):  record ");
        ASSERT_NE(at, std::string::npos) << line;
        // The marker "):  record " is 11 characters long, so the number starts right behind it.
        const int number = std::stoi(line.substr(at + 11));
        const std::string n = std::to_string(number);
        EXPECT_EQ(WithoutTimestamp(line), "CRIT NUM num.cpp(line " + n + "):  record " + n) << line;
        EXPECT_TRUE(numbers.insert(number).second) << "twice: " << line;
    }
    EXPECT_EQ(numbers.size(), static_cast<size_t>(kThreads * kPerThread));
}

}  // namespace
