// Many threads write numbered records at once, through many file switches:
// the lines of threads that arrive together go out in shared writes, and
// still every record lands once, whole, in its thread's order, every file but
// the last holds exactly FILE_MAX_RECORD_COUNT records, and the time stamps
// of a file never go back.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "TraceTestSupport.h"

namespace {

constexpr int kMax = CPreltaTrace::FILE_MAX_RECORD_COUNT;
constexpr int kRecordsPerThread = 50000;

// A text whose length and bytes depend on the record, so that a torn or
// interleaved line cannot pass for a whole one.
std::string TextOf(int thread, int record)
{
    const std::size_t length = static_cast<std::size_t>((record * 7 + thread * 13) % 97);
    return std::to_string(record) + " " +
           std::string(length, static_cast<char>('a' + (record + thread) % 26));
}

std::string TagOf(int thread)
{
    return "W" + std::to_string(thread);
}

std::string BodyOf(int thread, int record)
{
    return "CRIT " + TagOf(thread) + " many.cpp(line " + std::to_string(record) +
           "):  " + TextOf(thread, record);
}

// Seconds of a "[YYYY-MM-DD hh:mm:ss]" stamp, as a number that grows with it.
long long StampValue(const std::string& line)
{
    const auto field = [&line](std::size_t at, std::size_t size) {
        return std::atoll(line.substr(at, size).c_str());
    };
    const long long days = (field(1, 4) * 12 + field(6, 2)) * 31 + field(9, 2);
    return ((days * 24 + field(12, 2)) * 60 + field(15, 2)) * 60 + field(18, 2);
}

class ManyWritersTest : public TraceTest
{
protected:
    void RemoveTraceFiles()
    {
        for (const fs::directory_entry& entry : fs::directory_iterator(LogFolder())) {
            fs::remove(entry.path());
        }
    }

    // Checks trace_0.txt, trace_1.txt, ... in turn against what threads
    // traced: each line whole and the next of its thread, the stamps of each
    // file never going back (a clock set back by minutes, as daylight saving
    // time ends, is let pass).
    void CheckFiles(int threads)
    {
        constexpr long long kClockSetBack = 600;
        const int total = threads * kRecordsPerThread;
        const int files = (total + kMax - 1) / kMax;
        std::vector<int> next(static_cast<std::size_t>(threads), 0);
        for (int n = 0; n < files; ++n) {
            char name[32];
            std::snprintf(name, sizeof name, "trace_%X.txt", static_cast<unsigned>(n));
            const std::vector<std::string> lines = ReadLines(LogPath(name));
            const int expected = n < files - 1 ? kMax : total - (files - 1) * kMax;
            ASSERT_EQ(lines.size(), static_cast<std::size_t>(expected)) << name;
            long long lastStamp = -1;
            for (const std::string& line : lines) {
                ASSERT_TRUE(StartsWithTimestamp(line)) << name << ": " << line;
                const long long stamp = StampValue(line);
                ASSERT_FALSE(stamp < lastStamp && lastStamp - stamp < kClockSetBack)
                    << name << ": the time goes back at " << line;
                lastStamp = stamp;
                const int thread = std::atoi(line.c_str() + kTimestampLength + 7);
                ASSERT_TRUE(thread >= 0 && thread < threads) << name << ": " << line;
                int& record = next[static_cast<std::size_t>(thread)];
                ASSERT_EQ(WithoutTimestamp(line), BodyOf(thread, record)) << name;
                ++record;
            }
        }
        char name[32];
        std::snprintf(name, sizeof name, "trace_%X.txt", static_cast<unsigned>(files));
        EXPECT_FALSE(fs::exists(LogPath(name)));
        for (int t = 0; t < threads; ++t) EXPECT_EQ(next[t], kRecordsPerThread) << "thread " << t;
    }
};

TEST_F(ManyWritersTest, EveryRecordOnceWholeAndInOrderWithSharedWrites)
{
    for (const int threads : {4, 8, 16}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        RemoveTraceFiles();
        CPreltaTrace* trace = Start();
        std::atomic<int> ready{0};
        const long long writesBefore = SystemWritesSoFar();
        const int busyBefore = RunnableThreadsOfTheSystem();
        std::vector<std::thread> writers;
        for (int t = 0; t < threads; ++t) {
            writers.emplace_back([&, t] {
                ++ready;
                while (ready < threads) std::this_thread::yield();
                for (int i = 0; i < kRecordsPerThread; ++i) {
                    trace->Traceout(1, TagOf(t), "C:\\src\\many.cpp", i, TextOf(t, i));
                }
            });
        }
        for (std::thread& writer : writers) writer.join();
        const long long writes = SystemWritesSoFar() - writesBefore;
        const int busyAfter = RunnableThreadsOfTheSystem();
        CPreltaTrace::destroy();

        CheckFiles(threads);
        if (HasFatalFailure()) return;
        // Where the system counts the writes: threads that arrive while
        // another writes share its write. With sixteen threads on four or
        // more processors that nothing else keeps busy some always do, also
        // where the sanitizers make the drafts slower than the writes; on two,
        // or beside other work (tests run in parallel), mostly only one thread
        // runs beside the writer, as the waiting ones let other threads run
        // (QueuedWritersTest shows batches on any machine).
        if (writesBefore >= 0) {
            const long long records = threads * static_cast<long long>(kRecordsPerThread);
            const int othersRunnable = std::max(busyBefore, busyAfter) - 1;
            if (threads == 16 && busyBefore >= 0 && busyAfter >= 0 &&
                ProcessorsOfThisProcess() - othersRunnable >= 4) {
                EXPECT_LT(writes * 10, records * 9) << writes << " writes for " << records;
            }
            std::printf("%d threads: %.2f records per write\n", threads,
                        static_cast<double>(records) / static_cast<double>(writes));
        }
    }
}

}  // namespace
