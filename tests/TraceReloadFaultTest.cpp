// TraceReload=1 and a trace file whose writes fail, here at the process's
// file size limit as on a full disk, and then work again: the file is
// reopened for appending within two seconds, its first new record counting
// the records dropped meanwhile.
#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <ctime>
#include <thread>

#include "TraceTestSupport.h"

namespace {

using TraceReloadFaultTest = TraceTest;

// Sets the soft limit on the size of the files this process writes.
bool LimitFileSize(rlim_t size)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0) return false;
    limit.rlim_cur = size;
    return setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

// The limit at a line's end (the next write writes nothing), part-way through
// the next record (its first part stays, on a line of its own), and with
// TraceKeepRuns, which goes on in the file it made.
TEST_F(TraceReloadFaultTest, FileWhoseWritesFailIsReopenedOnceTheyWork)
{
    const struct {
        const char* name;
        unsigned partBytes;
        const char* keepRuns;
    } kCases[] = {{"at a line's end", 0, ""},
                  {"part-way through a record", 30, ""},
                  {"with TraceKeepRuns", 0, "TraceKeepRuns=1\n"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(LogFolder());
        fs::create_directories(LogFolder());
        WriteRunInfo(std::string("[TraceSet]\nTraceReload=1\nTraceLevel=3\n") + c.keepRuns);
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);  // the write fails instead
        CPreltaTrace* trace = Start();
        TraceNumbered(trace, 0, 3);
        const auto size = fs::file_size(LogPath("trace_0.txt")) + c.partBytes;
        ASSERT_TRUE(LimitFileSize(size));
        TraceNumbered(trace, 3, 4);  // the first fails, the others meet a silent file
        ASSERT_TRUE(LimitFileSize(RLIM_INFINITY));

        int next = 7;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (fs::file_size(LogPath("trace_0.txt")) == size &&
               !fs::exists(LogPath("trace_1.txt")) && std::chrono::steady_clock::now() < end) {
            TraceNumbered(trace, next++, 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        CPreltaTrace::destroy();
        std::signal(SIGXFSZ, previousHandler);

        std::vector<std::string> lines = ReadLines(LogPath("trace_0.txt"));
        EXPECT_FALSE(fs::exists(LogPath("trace_1.txt"))) << "a new file instead of the own one";
        if (c.partBytes > 0 && lines.size() > 3) {
            EXPECT_EQ(lines[3].size(), c.partBytes) << "the part shares its line";
            lines.erase(lines.begin() + 3);
        }
        ASSERT_EQ(lines.size(), 5u) << "not reopened within two seconds";
        EXPECT_EQ(WithoutTimestamp(lines[2]), "CRIT NUM num.cpp(line 2):  record 2");
        const std::string notice = WithoutTimestamp(lines[3]);
        const std::string expected =
            "CRIT TRACE PreltaTrace(line 0):  the trace file is written again: " +
            std::to_string(next - 5) + " records dropped since ";
        EXPECT_EQ(notice.substr(0, expected.size()), expected);
        EXPECT_EQ(WithoutTimestamp(lines[4]), "CRIT NUM num.cpp(line " + std::to_string(next - 1) +
                                                  "):  record " + std::to_string(next - 1));
    }
}

// Writes that fail for several seconds, with TraceKeepRuns and
// TraceMaxFiles: each try goes on in the file the object made, so that no
// empty file is made a second and the bound removes nothing; the records
// written before and after are all there, and the one notice counts every
// record dropped in between, from the time of the first.
TEST_F(TraceReloadFaultTest, WritesFailingForSecondsKeepTheFilesAndCountEveryDrop)
{
    fs::remove_all(LogFolder());
    fs::create_directories(LogFolder());
    WriteRunInfo("[TraceSet]\nTraceReload=1\nTraceLevel=3\nTraceKeepRuns=1\nTraceMaxFiles=2\n");
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    CPreltaTrace* trace = Start();
    TraceNumbered(trace, 0, 3);
    const std::time_t failedFrom = std::time(nullptr);
    ASSERT_TRUE(LimitFileSize(fs::file_size(LogPath("trace_0.txt"))));
    int next = 3;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(3500);
    while (std::chrono::steady_clock::now() < end) {
        TraceNumbered(trace, next++, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const int dropped = next - 3;
    ASSERT_TRUE(LimitFileSize(RLIM_INFINITY));
    const auto reopenedBy = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (ReadLines(LogPath("trace_0.txt")).size() == 3 &&
           std::chrono::steady_clock::now() < reopenedBy) {
        TraceNumbered(trace, next++, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    CPreltaTrace::destroy();
    std::signal(SIGXFSZ, previousHandler);

    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(LogFolder())) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"trace_0.txt"});
    const std::vector<std::string> lines = ReadLines(LogPath("trace_0.txt"));
    ASSERT_EQ(lines.size(), 5u);
    const std::string notice = WithoutTimestamp(lines[3]);
    const std::string expected = "CRIT TRACE PreltaTrace(line 0):  the trace file is written again: " +
                                 std::to_string(next - 5) + " records dropped since ";
    // Records 4 to next - 2; the write of record 3 failed, and record
    // next - 1 follows the notice.
    EXPECT_EQ(notice.substr(0, expected.size()), expected);
    EXPECT_GE(next - 5, dropped - 1);
    EXPECT_EQ(WithoutTimestamp(lines[4]), "CRIT NUM num.cpp(line " + std::to_string(next - 1) +
                                              "):  record " + std::to_string(next - 1));
    // The time of the first drop, to the second, in the local time it names.
    std::tm local{};
    localtime_r(&failedFrom, &local);
    char since[32];
    std::strftime(since, sizeof since, "%Y-%m-%d %H:%M:%S", &local);
    std::tm later{};
    const std::time_t nextSecond = failedFrom + 1;
    localtime_r(&nextSecond, &later);
    char sinceLater[32];
    std::strftime(sinceLater, sizeof sinceLater, "%Y-%m-%d %H:%M:%S", &later);
    const std::string sinceText = notice.substr(expected.size(), 19);
    EXPECT_TRUE(sinceText == since || sinceText == sinceLater) << sinceText << " vs " << since;
}

}  // namespace
