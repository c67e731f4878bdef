// TraceKeepRuns with several processes of one product at once, and with a
// run that is killed: each process is a copy of this test program running one
// of the disabled tests below, in the same trace folder and current folder,
// with the RunInfo.ini the test writes beside the program.
#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <thread>

#include "TraceTestSupport.h"

namespace {

constexpr int kRecordsPerProcess = 5000;
constexpr int kLimitSeconds = 120;  // only a process that hangs takes this long
const char kGoFile[] = "keep_runs_go";
const char kReadyFile[] = "keep_runs_ready";
const char kKeepRuns[] = "[TraceSet]\nTraceKeepRuns=1\n";

// A text whose length depends on the record, so that a torn line or two
// records run together cannot pass for a whole record.
std::string TextOf(const std::string& tag, int record)
{
    const std::size_t padding = static_cast<std::size_t>((record * 7 + tag.size() * 13) % 61);
    return tag + " " + std::to_string(record) + " " +
           std::string(padding, static_cast<char>('a' + record % 26));
}

void TraceRecord(CPreltaTrace* trace, const std::string& tag, int record)
{
    trace->Traceout(1, tag, "keep.cpp", record, TextOf(tag, record));
}

bool AwaitFile(const char* name)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(kLimitSeconds);
    while (!fs::exists(name)) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A process of the product: waits for the word to go, so that all of them
// start at once, then writes its records tagged with its process id, every
// newFileEvery records (when not 0) in a new file of its start's sequence.
void WriteTaggedRecords(int newFileEvery)
{
    ASSERT_TRUE(AwaitFile(kGoFile));
    CPreltaTrace* trace = CPreltaTrace::instance("process");
    const std::string firstPath = trace->GetOutFilePath();
    const std::string tag = "P" + std::to_string(ProcessId());
    for (int record = 0; record < kRecordsPerProcess; ++record) {
        if (newFileEvery > 0 && record > 0 && record % newFileEvery == 0) {
            trace->SetOutFilePath(firstPath);
        }
        TraceRecord(trace, tag, record);
    }
    CPreltaTrace::destroy();
}

TEST(KeepRunsProcesses, DISABLED_WritesTaggedRecords)
{
    WriteTaggedRecords(0);
}

// Many new files at once from every process, so that they often pick the
// same number at the same moment.
TEST(KeepRunsProcesses, DISABLED_WritesTaggedRecordsInManyFiles)
{
    WriteTaggedRecords(50);
}

// A run that writes until it is killed, past a switch before it says so.
TEST(KeepRunsProcesses, DISABLED_WritesUntilKilled)
{
    CPreltaTrace* trace = CPreltaTrace::instance("killed");
    for (int record = 0; record < 1000000; ++record) {
        TraceRecord(trace, "KILLED", record);
        if (record == CPreltaTrace::FILE_MAX_RECORD_COUNT + 500) std::ofstream(kReadyFile).close();
        if (record % 100 == 99) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    FAIL() << "never killed";
}

struct Record {
    std::string tag;
    int number;
};

// The record of a line, checked whole; false for a line that is not a whole
// record line.
bool ParseRecord(const std::string& line, Record& record)
{
    if (!StartsWithTimestamp(line)) return false;
    const std::string rest = WithoutTimestamp(line);
    const std::size_t tagEnd = rest.find(' ', 5);
    const std::size_t opener = rest.find("(line ");
    if (rest.compare(0, 5, "CRIT ") != 0 || tagEnd == std::string::npos ||
        opener == std::string::npos) {
        return false;
    }
    record.tag = rest.substr(5, tagEnd - 5);
    record.number = std::atoi(rest.c_str() + opener + 6);
    return rest == "CRIT " + record.tag + " keep.cpp(line " + std::to_string(record.number) +
                       "):  " + TextOf(record.tag, record.number);
}

// Orders trace_<hex>.txt names by their numbers: shorter names first.
struct ByNumber {
    bool operator()(const std::string& a, const std::string& b) const
    {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    }
};

class KeepRunsProcessTest : public TraceTest
{
protected:
    // The files of the Log folder by name, in the order of their numbers.
    std::map<std::string, std::string, ByNumber> FilesInLog() const
    {
        std::map<std::string, std::string, ByNumber> files;
        for (const auto& entry : fs::directory_iterator(LogFolder())) {
            files[entry.path().filename().string()] = ReadFileBytes(entry.path());
        }
        return files;
    }
};

// Two and then four processes started together, each past a switch, and
// four that each start a new file every 50 records: every line whole, every
// file one process's, every record of every process there once.
TEST_F(KeepRunsProcessTest, ProcessesStartedTogetherEachWriteFilesOfTheirOwn)
{
    WriteRunInfo(kKeepRuns);
    const struct {
        int count;
        const char* process;
    } cases[] = {
        {2, "KeepRunsProcesses.DISABLED_WritesTaggedRecords"},
        {4, "KeepRunsProcesses.DISABLED_WritesTaggedRecords"},
        {4, "KeepRunsProcesses.DISABLED_WritesTaggedRecordsInManyFiles"},
    };
    for (const auto& [count, process] : cases) {
        std::vector<std::unique_ptr<TestProcess>> processes;
        for (int i = 0; i < count; ++i) {
            processes.push_back(std::make_unique<TestProcess>(process));
            ASSERT_TRUE(processes.back()->IsStarted());
        }
        std::ofstream(kGoFile).close();
        for (auto& started : processes) EXPECT_EQ(started->Wait(kLimitSeconds), 0);
        fs::remove(kGoFile);

        std::map<std::string, std::vector<int>> recordsOf;
        for (const auto& [name, bytes] : FilesInLog()) {
            std::set<std::string> tags;
            for (const std::string& line : ReadLines(LogFolder() / name)) {
                Record record;
                ASSERT_TRUE(ParseRecord(line, record)) << name << ": not a whole record: " << line;
                tags.insert(record.tag);
                recordsOf[record.tag].push_back(record.number);
            }
            EXPECT_LE(tags.size(), 1u)
                << process << ": " << name << " holds records of several processes";
        }
        EXPECT_EQ(recordsOf.size(), static_cast<std::size_t>(count)) << process;
        for (const auto& [tag, numbers] : recordsOf) {
            std::vector<int> expected(kRecordsPerProcess);
            for (int i = 0; i < kRecordsPerProcess; ++i) expected[static_cast<std::size_t>(i)] = i;
            EXPECT_EQ(numbers, expected)
                << process << " " << tag << ": records lost, doubled or out of order";
        }
        for (const auto& [name, bytes] : FilesInLog()) fs::remove(LogFolder() / name);
    }
}

// A run killed while it writes (SIGKILL, TerminateProcess): its records up to
// the kill are in its files, and the next start leaves them all there.
TEST_F(KeepRunsProcessTest, KilledRunsRecordsSurviveTheRestart)
{
    WriteRunInfo(kKeepRuns);
    TestProcess killed("KeepRunsProcesses.DISABLED_WritesUntilKilled");
    ASSERT_TRUE(killed.IsStarted());
    ASSERT_TRUE(AwaitFile(kReadyFile));
    killed.Wait(0);  // ends it at once

    const auto afterKill = FilesInLog();
    int next = 0;
    for (const auto& [name, bytes] : afterKill) {
        const std::vector<std::string> lines = ReadLines(LogFolder() / name);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            Record record;
            const bool whole = ParseRecord(lines[i], record);
            // Only the very last line may have been cut by the kill.
            if (!whole && i + 1 == lines.size()) break;
            ASSERT_TRUE(whole) << name << ": " << lines[i];
            ASSERT_EQ(record.number, next) << name;
            ++next;
        }
    }
    EXPECT_GT(next, CPreltaTrace::FILE_MAX_RECORD_COUNT + 500);

    CPreltaTrace* trace = Start();
    TraceRecord(trace, "RESTART", 0);
    const std::string restartFile = fs::path(trace->GetOutFilePath()).filename().string();
    CPreltaTrace::destroy();
    auto afterRestart = FilesInLog();
    EXPECT_EQ(afterRestart.count(restartFile), 1u);
    EXPECT_EQ(afterKill.count(restartFile), 0u) << "the restart wrote into a killed run's file";
    afterRestart.erase(restartFile);
    EXPECT_TRUE(afterRestart == afterKill) << "the restart changed the killed run's files";
}

}  // namespace
