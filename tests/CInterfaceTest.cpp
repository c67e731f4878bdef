// The C interface as a C host uses it (CHost.c), checked in the trace files.
#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "CHost.h"
#include "PreltaTraceC.h"
#include "TraceTestSupport.h"

namespace {

using CInterfaceTest = TraceTest;

// The record line from the level name on (the timestamp is tested elsewhere).
std::vector<std::string> WithoutTimestamps(const std::vector<std::string>& lines)
{
    std::vector<std::string> rest;
    for (const std::string& line : lines) rest.push_back(line.size() > 22 ? line.substr(22) : line);
    return rest;
}

std::string AsWritten(const std::string& path)
{
    const std::size_t separator = path.find_last_of(SlashSeparates() ? "/\\" : "\\");
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

TEST_F(CInterfaceTest, CHostTracesThroughEveryFunction)
{
    WriteRunInfo("[TraceSet]\nTraceLevel=4\n");
    CHostRun run;
    const std::string second = LogPath("second.txt");
    c_host_trace_every_function(&run, second.c_str());

    EXPECT_EQ(run.level_after_start, 4);
    EXPECT_EQ(run.evaluations_at_level_2, 2);  // the tag and text of the ERRO only

    const std::string first = LogPath("trace_0.txt");
    EXPECT_EQ(run.path_length_short, first.size());
    EXPECT_EQ(std::string(run.path_short), first.substr(0, sizeof run.path_short - 1));
    EXPECT_EQ(run.path_length, first.size());
    EXPECT_EQ(std::string(run.path), first);
    EXPECT_EQ(run.path_length_null, first.size());

    // CHost.c is compiled with its full path, so __FILE__ holds folders; the
    // macros' records show the file name alone, while prelta_traceout called
    // with that path keeps the library's rule.
    ASSERT_NE(std::string(run.source_file).find_first_of("/\\"), std::string::npos);
    const std::string file = "CHost.c";
    auto macro = [&](const char* level, int index, const char* text) {
        return std::string(level) + " CTAG " + file + "(line " +
               std::to_string(run.macro_lines[index]) + "):  " + text;
    };
    const std::vector<std::string> expected = {
        macro("CRIT", 0, "crit text"),
        macro("ERRO", 1, "erro text"),
        macro("WARN", 2, "warn text"),
        macro("INFO", 3, "info text"),
        macro("-7", 4, "-7 text"),
        macro("ERRO", 5, "kept at level 2"),
        "INFO FTAG plain.c(line 11):  plain text",
        "WARN  (line 12):  ",
        std::string("ERRO NTAG n.c(line 13):  a") + '\0' + "b",
        "CRIT  (line 14):  ",
        "WARN FULL " + AsWritten(run.source_file) + "(line 16):  its full path",
    };
    EXPECT_EQ(WithoutTimestamps(ReadLines(first)), expected);
    EXPECT_EQ(WithoutTimestamps(ReadLines(second)),
              std::vector<std::string>{"CRIT SECOND second.c(line 21):  in the second file"});
}

// CHostWithoutFileName.c, compiled with its full path as a compiler without
// __FILE_NAME__ sees it: both macros still write the file name alone.
TEST_F(CInterfaceTest, MacrosWriteTheFileNameWhereTheCompilerGivesOnlyItsPath)
{
    int lines[2] = {0, 0};
    c_host_trace_without_file_name(lines);
    const std::string file = "CHostWithoutFileName.c";
    EXPECT_EQ(WithoutTimestamps(ReadLines(LogPath("trace_0.txt"))),
              (std::vector<std::string>{
                  "WARN NOFN " + file + "(line " + std::to_string(lines[0]) + "):  host bytes",
                  "WARN NOFN " + file + "(line " + std::to_string(lines[1]) + "):  utf-8"}));
}

TEST_F(CInterfaceTest, CHostSwitchesFilesAfterTheMaximumCount)
{
    prelta_instance("c host");
    c_host_trace_numbered(CPreltaTrace::FILE_MAX_RECORD_COUNT + 1);

    const std::vector<std::string> firstFile = ReadLines(LogPath("trace_0.txt"));
    ASSERT_EQ(firstFile.size(), 3000u);
    EXPECT_EQ(firstFile.front().substr(22), "CRIT NUM num.c(line 0):  record 0");
    EXPECT_EQ(firstFile.back().substr(22), "CRIT NUM num.c(line 2999):  record 2999");
    EXPECT_EQ(WithoutTimestamps(ReadLines(LogPath("trace_1.txt"))),
              std::vector<std::string>{"CRIT NUM num.c(line 3000):  record 3000"});

    char path[1024];
    ASSERT_EQ(prelta_get_out_file_path(path, sizeof path), LogPath("trace_1.txt").size());
    EXPECT_EQ(std::string(path), LogPath("trace_1.txt"));
}

// Every function but prelta_destroy creates the object when there is none,
// as the C++ macros do, so each one after prelta_destroy starts afresh and
// empties the trace file again.
TEST_F(CInterfaceTest, EachFunctionButDestroyCreatesTheObject)
{
    static constexpr std::size_t kSize = 4;
    char buffer[kSize];
    const struct {
        const char* name;
        void (*call)(char* buffer);
    } cases[] = {
        {"instance", [](char*) { prelta_instance(nullptr); }},
        {"traceout", [](char*) { prelta_traceout(0, "T", "f.c", 1, "level 0, not written"); }},
        {"traceout_n", [](char*) { prelta_traceout_n(0, "T", 1, "f.c", 3, 1, "x", 1); }},
        {"get_trace_level", [](char*) { prelta_get_trace_level(); }},
        {"set_trace_level", [](char*) { prelta_set_trace_level(3); }},
        {"get_out_file_path", [](char* b) { prelta_get_out_file_path(b, kSize); }},
        {"set_out_file_path",
         [](char*) { prelta_set_out_file_path(nullptr); }},  // the empty path fails to open
    };
    const std::string path = LogPath("trace_0.txt");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prelta_destroy();
        std::ofstream(path, std::ios::binary) << "left from before\n";
        c.call(buffer);
        EXPECT_TRUE(ReadLines(path).empty());
        EXPECT_EQ(prelta_get_trace_level(), 3);
    }
    prelta_destroy();
    std::ofstream(path, std::ios::binary) << "left from before\n";
    prelta_destroy();
    EXPECT_EQ(ReadLines(path).size(), 1u);
}

TEST_F(CInterfaceTest, PathBufferFollowsSnprintf)
{
    prelta_instance("c host");
    const std::string path = LogPath("trace_0.txt");
    for (const std::size_t size :
         {std::size_t{1}, std::size_t{2}, path.size(), path.size() + 1, path.size() + 2}) {
        SCOPED_TRACE(size);
        std::vector<char> buffer(size + 1, '#');
        EXPECT_EQ(prelta_get_out_file_path(buffer.data(), size), path.size());
        const std::size_t copied = std::min(path.size(), size - 1);
        EXPECT_EQ(std::string(buffer.data(), copied), path.substr(0, copied));
        EXPECT_EQ(buffer[copied], '\0');
        EXPECT_EQ(buffer[size], '#');  // nothing beyond size
    }
    char untouched = '#';
    EXPECT_EQ(prelta_get_out_file_path(&untouched, 0), path.size());
    EXPECT_EQ(untouched, '#');
}

}  // namespace
