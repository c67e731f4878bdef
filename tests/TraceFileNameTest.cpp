#include "file/TraceFileName.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/Platform.h"

using prelta::NextTraceFilePath;

namespace {

bool SlashSeparates()
{
    return std::string(prelta::platform::kPathSeparators).find('/') != std::string::npos;
}

TEST(TraceFileName, CountsUpTheHexNumberOfTheFileName)
{
    const struct {
        const char* path;
        const char* next;
    } cases[] = {
        {"C:\\app\\Log\\trace_0.txt", "C:\\app\\Log\\trace_1.txt"},
        {"C:\\app\\Log\\trace_9.txt", "C:\\app\\Log\\trace_A.txt"},
        {"C:\\app\\Log\\trace_F.txt", "C:\\app\\Log\\trace_10.txt"},
        {"C:\\app\\Log\\trace_1F.txt", "C:\\app\\Log\\trace_20.txt"},
        {"run_9.log", "run_A.txt"},
        {"run_A.txt", "run_B.txt"},
        {"a_0.txt", "a_1.txt"},
        {"x_1", "x_2.txt"},                // no extension
        {"a.b_3", "a.b_4.txt"},            // the dot lies before the underscore
        {"trace_1.2.txt", "trace_2.txt"},  // the number stops at its first non-digit
        {"trace_.txt", "trace_1.txt"},     // no number reads as 0
        {"trace_zz.txt", "trace_1.txt"},
        {"trace_FFFFFFFF.txt", "trace_0.txt"},  // 32 bits wrap
        {"trace_123456789.txt", "trace_2345678A.txt"},
        {"my_app_log_7.txt", "my_app_log_8.txt"},          // the last underscore counts
        {"C:\\app\\Log\\_0.txt", "C:\\app\\Log\\_1.txt"},  // the name begins with it
        {"_F.txt", "_10.txt"},
        {"\\trace_0.txt", "\\trace_1.txt"},  // the only separator comes first
    };
    for (const auto& c : cases) EXPECT_EQ(NextTraceFilePath(c.path), c.next) << c.path;
}

// An underscore in a folder must never move the next file out of its folder.
TEST(TraceFileName, SearchesTheFileNameOnly)
{
    const char* const unchanged[] = {
        "plain.txt",
        "C:\\Users\\j_smith\\AppData\\Corvane\\Tessivo\\Log\\plain.txt",
        "C:\\my_logs\\trace",
        "",
    };
    for (const char* path : unchanged) EXPECT_EQ(NextTraceFilePath(path), path) << path;
    EXPECT_EQ(NextTraceFilePath("C:\\j_smith\\Log\\t_3.txt"), "C:\\j_smith\\Log\\t_4.txt");
}

// Both systems open paths through "/", so the next name never leaves a folder
// through it; cutting names keeps each platform's own separators.
TEST(TraceFileName, ForwardSlashEndsAFolderOfTheOpenedPath)
{
    const char* const unchanged[] = {
        "/home/j_smith/Log/plain.txt",
        "C:/Users/j_smith/Log/plain.txt",
        "logs_1/plain.txt",
        "C:\\my_logs/trace",
    };
    for (const char* path : unchanged) EXPECT_EQ(NextTraceFilePath(path), path) << path;
    EXPECT_EQ(NextTraceFilePath("C:/j_smith/Log/t_3.txt"), "C:/j_smith/Log/t_4.txt");
    EXPECT_EQ(prelta::FileNameStart("logs/a_0.txt"), SlashSeparates() ? 5u : 0u);
}

// The name is cut after the last separator wherever it stands: paths of every
// length up to three blocks of sixteen, with one or two separators of each
// kind at every place, the rest of the bytes ones that sit beside "/" and
// "\\" in the code table, against the plain search from the end.
TEST(TraceFileName, NameStartsAfterTheLastSeparatorAtAnyPlace)
{
    const std::string separators = prelta::platform::kPathSeparators;
    const auto expected = [&](const std::string& path) {
        const std::size_t last = path.find_last_of(separators);
        return last == std::string::npos ? 0 : last + 1;
    };
    for (std::size_t size = 0; size <= 48; ++size) {
        std::string path(size, '.');
        for (std::size_t i = 0; i < size; ++i) path[i] = "a.0]_["[i % 6];
        ASSERT_EQ(prelta::FileNameStart(path), expected(path)) << path;
        for (const char separator : {'/', '\\'}) {
            for (std::size_t at = 0; at < size; ++at) {
                std::string one = path;
                one[at] = separator;
                ASSERT_EQ(prelta::FileNameStart(one), expected(one)) << one;
                for (std::size_t second = 0; second < at; ++second) {
                    std::string two = one;
                    two[second] = separator == '/' ? '\\' : '/';
                    ASSERT_EQ(prelta::FileNameStart(two), expected(two)) << two;
                }
            }
        }
    }
}

}  // namespace
