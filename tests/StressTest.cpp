// Eight threads trace numbered records at mixed levels through more than
// twenty file switches; a reader then checks every trace file line by line.
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "TraceTestSupport.h"

namespace {

constexpr int kThreads = 8;
constexpr int kCallsPerThread = 16000;
// The default configured level 3 writes levels 1, 2 and 3; 0, 4 and 5 are
// filtered. Every thread cycles through all six, so half its calls write.
constexpr std::array<int, 6> kLevelCycle = {1, 4, 2, 0, 3, 5};
constexpr int kMax = CPreltaTrace::FILE_MAX_RECORD_COUNT;

int LevelOf(int record)
{
    return kLevelCycle[static_cast<std::size_t>(record) % kLevelCycle.size()];
}

bool IsWritten(int record)
{
    const int level = LevelOf(record);
    return level >= 1 && level <= 3;
}

int WrittenPerThread()
{
    int written = 0;
    for (int i = 0; i < kCallsPerThread; ++i) written += IsWritten(i) ? 1 : 0;
    return written;
}

// A text whose length and bytes depend on the record, so that a torn or
// interleaved line cannot pass for a whole one.
std::string TextOf(int thread, int record)
{
    const std::size_t length = static_cast<std::size_t>((record * 7 + thread * 13) % 181);
    return "thread " + std::to_string(thread) + " record " + std::to_string(record) + " " +
           std::string(length, static_cast<char>('a' + (record + thread) % 26));
}

std::string TagOf(int thread)
{
    return "T" + std::to_string(thread);
}

void TraceThread(CPreltaTrace* trace, int thread)
{
    for (int i = 0; i < kCallsPerThread; ++i) {
        trace->Traceout(LevelOf(i), TagOf(thread), "C:\\src\\stress\\stress.cpp", i,
                        TextOf(thread, i));
    }
}

// The line of a record without its timestamp.
std::string ExpectedBody(int thread, int record)
{
    return LevelName(LevelOf(record)) + " " + TagOf(thread) + " stress.cpp(line " +
           std::to_string(record) + "):  " + TextOf(thread, record);
}

struct Origin {
    int thread = -1;
    int record = -1;
};

// The time stamp of a line as a number that grows with it: exact seconds
// within a day.
long long StampValue(const std::string& line)
{
    const auto field = [&line](std::size_t at, std::size_t size) {
        return std::atoll(line.substr(at, size).c_str());
    };
    // [YYYY-MM-DD HH:MM:SS]
    const long long days = (field(1, 4) * 12 + field(6, 2)) * 31 + field(9, 2);
    return ((days * 24 + field(12, 2)) * 60 + field(15, 2)) * 60 + field(18, 2);
}

// Reads the thread from the tag and the record from the line number.
bool ParseOrigin(const std::string& line, Origin& origin)
{
    const std::size_t tag = line.find(" T", kTimestampLength + 1);
    const std::size_t number = line.find("(line ");
    if (tag == std::string::npos || number == std::string::npos) return false;
    origin.thread = std::atoi(line.c_str() + tag + 2);
    origin.record = std::atoi(line.c_str() + number + 6);
    return origin.thread >= 0 && origin.thread < kThreads && origin.record >= 0 &&
           origin.record < kCallsPerThread;
}

class StressTest : public TraceTest
{
protected:
    // Checks each line of one file and marks its record as seen; records of a
    // thread must come in the order the thread traced them, and the time
    // stamps of a file must not go back: each record takes the time when it
    // holds the lock, in the order its line is written. (A clock set back by
    // minutes or more, as at the end of daylight saving time, is let pass.)
    void CheckFile(const fs::path& file)
    {
        constexpr long long kClockSetBack = 600;
        long long lastStamp = -1;
        for (const std::string& line : ReadLines(file)) {
            Origin origin;
            ASSERT_TRUE(StartsWithTimestamp(line)) << file << ": " << line;
            const long long stamp = StampValue(line);
            EXPECT_FALSE(stamp < lastStamp && lastStamp - stamp < kClockSetBack)
                << file << ": the time goes back at " << line;
            lastStamp = stamp;
            ASSERT_TRUE(ParseOrigin(line, origin)) << file << ": " << line;
            EXPECT_TRUE(IsWritten(origin.record)) << "filtered record written: " << line;
            EXPECT_EQ(WithoutTimestamp(line), ExpectedBody(origin.thread, origin.record)) << file;
            int& seen = _seen[origin.thread][origin.record];
            EXPECT_EQ(seen, 0) << "written twice: " << line;
            ++seen;
            EXPECT_GT(origin.record, _last[origin.thread]) << "out of order: " << line;
            _last[origin.thread] = origin.record;
        }
    }

    // Checks the files that one start and its switches made: prefix0.txt,
    // prefix1.txt, ... prefixA.txt, ..., each holding kMax lines at most.
    void CheckSwitchedFiles(const std::string& prefix)
    {
        for (unsigned n = 0;; ++n) {
            char name[64];
            std::snprintf(name, sizeof name, "%s%X.txt", prefix.c_str(), n);
            const fs::path file = LogPath(name);
            if (!fs::exists(file)) return;
            EXPECT_LE(ReadLines(file).size(), static_cast<std::size_t>(kMax)) << file;
            CheckFile(file);
        }
    }

    // The written records that no checked file held; the first one in first.
    int CountMissing(std::string& first) const
    {
        int missing = 0;
        for (int t = 0; t < kThreads; ++t) {
            for (int i = 0; i < kCallsPerThread; ++i) {
                if (!IsWritten(i) || _seen[t][i] != 0) continue;
                if (missing++ == 0)
                    first = "thread " + std::to_string(t) + " record " + std::to_string(i);
            }
        }
        return missing;
    }

    std::vector<std::vector<int>> _seen =
        std::vector<std::vector<int>>(kThreads, std::vector<int>(kCallsPerThread, 0));
    std::vector<int> _last = std::vector<int>(kThreads, -1);
};

TEST_F(StressTest, EveryRecordLandsOnceWholeAndInOrderAcrossSwitches)
{
    const int written = kThreads * WrittenPerThread();
    const int fullFiles = written / kMax;
    ASSERT_GE(written, 60000);
    ASSERT_GE(fullFiles, 20);  // switches made while tracing

    CPreltaTrace* trace = Start();
    // The accessors are read meanwhile, while the switches change the path.
    std::atomic<bool> tracing{true};
    std::thread reader([&] {
        const std::string prefix = LogPath("trace_");
        while (tracing) {
            const std::string path = trace->GetOutFilePath();
            ASSERT_EQ(path.compare(0, prefix.size(), prefix), 0) << path;
            ASSERT_EQ(trace->GetTraceLevel(), 3);
        }
    });
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) threads.emplace_back(TraceThread, trace, t);
    for (std::thread& thread : threads) thread.join();
    tracing = false;
    reader.join();
    const std::string lastPath = trace->GetOutFilePath();
    CPreltaTrace::destroy();

    // trace_0 ... trace_9, trace_A ... trace_F, trace_10 ...: nothing else.
    std::vector<std::string> expectedNames;
    const int files = fullFiles + (written % kMax != 0 ? 1 : 0);
    for (int n = 0; n < files; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "trace_%X.txt", static_cast<unsigned>(n));
        expectedNames.push_back(name);
    }
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(LogFolder())) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    std::vector<std::string> sortedExpected = expectedNames;
    std::sort(sortedExpected.begin(), sortedExpected.end());
    ASSERT_EQ(names, sortedExpected);
    EXPECT_EQ(lastPath, LogPath(expectedNames.back()));

    for (int n = 0; n < files; ++n) {
        const fs::path file = LogPath(expectedNames[n]);
        const std::size_t lines = ReadLines(file).size();
        const bool last = n == files - 1;
        EXPECT_EQ(lines, static_cast<std::size_t>(last ? written - fullFiles * kMax : kMax))
            << file;
        CheckFile(file);
        if (HasFatalFailure()) return;
    }
    std::string firstMissing;
    EXPECT_EQ(CountMissing(firstMissing), 0) << "first missing: " << firstMissing;
}

// SetOutFilePath, called again and again beside the writers, moves them to a
// new file each time (each move to a name of its own, so no move empties a
// file that holds records). Every record still lands once, whole, and in its
// thread's order, counting the moves' files in the order they were made.
TEST_F(StressTest, SetOutFilePathBesideWritingThreads)
{
    CPreltaTrace* trace = Start();
    std::atomic<int> running{kThreads};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([trace, t, &running] {
            TraceThread(trace, t);
            --running;
        });
    }
    int moves = 0;
    while (running > 0) {
        trace->SetOutFilePath(LogPath("moved" + std::to_string(moves++) + "_0.txt"));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    for (std::thread& thread : threads) thread.join();
    CPreltaTrace::destroy();

    CheckSwitchedFiles("trace_");
    for (int m = 0; m < moves && !HasFatalFailure(); ++m) {
        CheckSwitchedFiles("moved" + std::to_string(m) + "_");
    }
    std::string firstMissing;
    EXPECT_EQ(CountMissing(firstMissing), 0) << "first missing: " << firstMissing;
}

// Four threads write as fast as they can from shortly before a second of the
// wall clock begins until shortly after: whichever thread takes the lock
// first writes first, and its stamp is never later than that of the records
// after it in the file, though the threads made their records' other fields
// before they waited for the lock. (Only the records around the new second
// are written, to keep the files small.)
TEST_F(StressTest, TimeStampsOfAFileDoNotGoBackAtANewSecond)
{
    using Clock = std::chrono::system_clock;
    constexpr auto kAround = std::chrono::milliseconds(30);
    CPreltaTrace* trace = Start();
    const auto nextSecond =
        std::chrono::ceil<std::chrono::seconds>(Clock::now() + kAround + kAround);
    std::this_thread::sleep_until(nextSecond - kAround);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([trace, t, until = nextSecond + kAround] {
            for (int i = 0; Clock::now() < until; ++i) {
                trace->Traceout(1, TagOf(t), "C:\\src\\stress\\stress.cpp", i, "around a second");
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    CPreltaTrace::destroy();

    std::set<std::string> stamps;
    for (unsigned n = 0;; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "trace_%X.txt", n);
        const fs::path file = LogPath(name);
        if (!fs::exists(file)) break;
        long long last = -1;
        for (const std::string& line : ReadLines(file)) {
            ASSERT_TRUE(StartsWithTimestamp(line)) << file << ": " << line;
            const long long stamp = StampValue(line);
            ASSERT_GE(stamp, last) << file << ": the time goes back at " << line;
            last = stamp;
            stamps.insert(line.substr(0, kTimestampLength));
        }
    }
    EXPECT_GE(stamps.size(), 2u) << "the records did not reach the new second";
}

}  // namespace
