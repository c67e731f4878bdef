// TraceReload=1 and a trace file whose writes fail, here at the process's
// file size limit as on a full disk, and then work again: the file is
// reopened for appending within two seconds, its first new record counting
// the records dropped meanwhile.
#include <sys/resource.h>

#include <chrono>
#include <csignal>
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
// TraceKeepRuns, which goes on in the next file of the sequence instead.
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
        if (*c.keepRuns != '\0') {
            EXPECT_EQ(lines.size(), 3u) << "the file of the failed write was written again";
            for (const std::string& line : ReadLines(LogPath("trace_1.txt"))) lines.push_back(line);
        }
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

}  // namespace
