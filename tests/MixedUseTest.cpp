// Threads that trace through the class and the C interface in turn write one
// file of whole lines, each record exactly once.
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "PreltaTraceC.h"
#include "TraceTestSupport.h"

namespace {

using MixedUseTest = TraceTest;

constexpr int kThreads = 6;
constexpr int kRecordsPerThread = 450;  // 2700 records: all in the first file

// The three ways in, each named by the source file it writes.
const char* const kRoutes[] = {"class.cpp", "c.c", "c_n.c"};

std::string Text(int thread, int record)
{
    return "thread " + std::to_string(thread) + " record " + std::to_string(record);
}

// The record number is also passed as the source line and picks the route, so the reader can
// rebuild a whole expected line from thread and record alone. As 450 divides by 3, each thread
// takes each route 150 times.
void TraceInTurn(int thread)
{
    CPreltaTrace* const trace = CPreltaTrace::instance("mixed");
    const std::string tag = "T" + std::to_string(thread);
    for (int record = 0; record < kRecordsPerThread; ++record) {
        const std::string text = Text(thread, record);
        const char* const route = kRoutes[record % 3];
        switch (record % 3) {
            case 0:
                trace->Traceout(3, tag, route, record, text);
                break;
            case 1:
                prelta_traceout(3, tag.c_str(), route, record, text.c_str());
                break;
            default:
                // This route takes lengths for tag, file and text, where the one above takes C
                // strings.
                prelta_traceout_n(3, tag.data(), tag.size(), route, std::strlen(route), record,
                                  text.data(), text.size());
        }
    }
}

TEST_F(MixedUseTest, ClassAndCInterfaceFromManyThreadsWriteWholeLines)
{
    Start();
    std::vector<std::thread> threads;
    for (int thread = 0; thread < kThreads; ++thread) threads.emplace_back(TraceInTurn, thread);
    for (std::thread& thread : threads) thread.join();
    // Comes after the joins, because the writers use the instance until they end.
    CPreltaTrace::destroy();

    const std::vector<std::string> lines = ReadLines(LogPath("trace_0.txt"));
    ASSERT_EQ(lines.size(), std::size_t{kThreads * kRecordsPerThread});
    std::map<int, int> nextRecord;  // per thread: records come in its own order
    for (const std::string& line : lines) {
        // The stamp takes 22 characters: "[" at 0, 19 for date and time, "] " at 20 and 21.
        ASSERT_GT(line.size(), 22u) << line;
        ASSERT_EQ(line[0], '[') << line;
        ASSERT_EQ(line.substr(20, 2), "] ") << line;
        // The first " T" is the one before the tag, as stamp and level hold none; stoi stops at
        // the space after the number.
        const int thread = std::stoi(line.substr(line.find(" T") + 2));
        // A thread's first line creates its entry at 0. From then on a lost, repeated or swapped
        // record differs from the expected text.
        int& record = nextRecord[thread];
        const std::string expected = "WARN T" + std::to_string(thread) + " " + kRoutes[record % 3] +
                                     "(line " + std::to_string(record) +
                                     "):  " + Text(thread, record);
        ASSERT_EQ(line.substr(22), expected);
        ++record;
    }
    // A thread without lines gets 0 here and fails.
    for (int thread = 0; thread < kThreads; ++thread) {
        EXPECT_EQ(nextRecord[thread], kRecordsPerThread) << "thread " << thread;
    }
    EXPECT_FALSE(fs::exists(LogPath("trace_1.txt")));
}

}  // namespace
