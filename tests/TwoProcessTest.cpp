// Two processes of one product trace into one trace file at once: the second
// starts, and so empties the file, while the first writes. Each process is a
// copy of this test program running one of the disabled tests below; both
// find the same trace file and share the current folder, where the first
// looks for the word to stop.
#include <chrono>
#include <fstream>
#include <thread>

#include "TraceTestSupport.h"

namespace {

// Neither process reaches a file switch.
constexpr int kFirstMostRecords = CPreltaTrace::FILE_MAX_RECORD_COUNT - 100;
constexpr int kSecondRecords = 400;
constexpr int kLimitSeconds = 120;  // only a process that hangs takes this long
const char kStopFile[] = "two_process_stop";
const char kFirstCountFile[] = "two_process_first_count";

// A text whose length depends on the record, so that a torn line or two
// records run together cannot pass for a whole record.
std::string TextOf(char process, int record)
{
    const std::size_t padding = static_cast<std::size_t>((record * 7 + process * 13) % 61);
    return std::string(1, process) + " " + std::to_string(record) + " " +
           std::string(padding, static_cast<char>('a' + record % 26));
}

void TraceRecord(CPreltaTrace* trace, char process, int record)
{
    trace->Traceout(1, std::string(1, process), "two.cpp", record, TextOf(process, record));
}

// The line of a record without its time stamp.
std::string LineOf(char process, int record)
{
    return "CRIT " + std::string(1, process) + " two.cpp(line " + std::to_string(record) +
           "):  " + TextOf(process, record);
}

void Pause()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The first process: a record about every millisecond until told to stop.
TEST(TwoProcesses, DISABLED_FirstWritesUntilStopped)
{
    CPreltaTrace* trace = CPreltaTrace::instance("first");
    int written = 0;
    for (; written < kFirstMostRecords && !fs::exists(kStopFile); ++written) {
        TraceRecord(trace, 'A', written);
        Pause();
    }
    CPreltaTrace::destroy();
    std::ofstream(kFirstCountFile) << written;
    EXPECT_LT(written, kFirstMostRecords) << "never told to stop";
}

// The second process: its start empties the file, then its records go in
// among the first process's.
TEST(TwoProcesses, DISABLED_SecondWritesWhileTheFirstDoes)
{
    CPreltaTrace* trace = CPreltaTrace::instance("second");
    for (int record = 0; record < kSecondRecords; ++record) {
        TraceRecord(trace, 'B', record);
        if (record % 10 == 9) Pause();
    }
    CPreltaTrace::destroy();
}

struct Record {
    char process;
    int number;
};

// The records of lines, each line checked whole; false at the first line
// that is not a whole record line.
bool ParseRecords(const std::vector<std::string>& lines, std::vector<Record>& records)
{
    for (const std::string& line : lines) {
        const std::string rest = WithoutTimestamp(line);
        const std::size_t opener = rest.find("(line ");
        if (!StartsWithTimestamp(line) || rest.size() < 6 || opener == std::string::npos) {
            ADD_FAILURE() << "not a record line: " << line;
            return false;
        }
        const Record record{rest[5], std::atoi(rest.c_str() + opener + 6)};
        if (rest != LineOf(record.process, record.number)) {
            ADD_FAILURE() << "torn line: " << line;
            return false;
        }
        records.push_back(record);
    }
    return true;
}

class TwoProcessTest : public TraceTest
{
protected:
    // Waits until the trace file holds lines, so the first process is writing.
    bool WaitForLines(const fs::path& file, std::size_t count)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(kLimitSeconds);
        while (ReadLines(file).size() < count) {
            if (std::chrono::steady_clock::now() > end) return false;
            Pause();
        }
        return true;
    }
};

// Every line whole and no NUL byte; every record of the second process there
// once and in order; every record the first wrote after the second started
// (from its first record left in the file to its last) there once and in
// order, some of them among the second's.
TEST_F(TwoProcessTest, BothKeepEveryLineWholeAndEveryRecordAfterTheSecondStarts)
{
    const fs::path traceFile = LogPath("trace_0.txt");
    TestProcess first("TwoProcesses.DISABLED_FirstWritesUntilStopped");
    ASSERT_TRUE(first.IsStarted());
    ASSERT_TRUE(WaitForLines(traceFile, 10));
    TestProcess second("TwoProcesses.DISABLED_SecondWritesWhileTheFirstDoes");
    ASSERT_TRUE(second.IsStarted());
    EXPECT_EQ(second.Wait(kLimitSeconds), 0);
    std::ofstream(kStopFile).close();
    ASSERT_EQ(first.Wait(kLimitSeconds), 0);
    int firstWritten = 0;
    std::ifstream(kFirstCountFile) >> firstWritten;

    const std::string content = ReadFileBytes(traceFile);
    EXPECT_EQ(content.find('\0'), std::string::npos) << "NUL bytes in the file";
    std::vector<Record> records;
    ASSERT_TRUE(ParseRecords(ReadLines(traceFile), records));

    int nextSecond = 0;
    int nextFirst = -1;  // unknown until the first process's first record left
    std::size_t firstAmongSecond = 0;
    for (const Record& record : records) {
        if (record.process == 'B') {
            ASSERT_EQ(record.number, nextSecond) << "a record of the second process lost";
            ++nextSecond;
        } else {
            ASSERT_EQ(record.process, 'A');
            if (nextFirst >= 0) {
                ASSERT_EQ(record.number, nextFirst) << "a record of the first process lost";
            }
            nextFirst = record.number + 1;
            if (nextSecond > 0 && nextSecond < kSecondRecords) ++firstAmongSecond;
        }
    }
    EXPECT_EQ(nextSecond, kSecondRecords);
    EXPECT_EQ(nextFirst, firstWritten) << "the first process's last records lost";
    EXPECT_GT(firstAmongSecond, 0u) << "the processes did not write at once";
}

}  // namespace
