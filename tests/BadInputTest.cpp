// Records and RunInfo.ini files that no host should hand the library, and what
// the library makes of each: the written bytes, or the configuration read.
#include <climits>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "TraceTestSupport.h"

namespace {

using namespace std::string_literals;

// Deterministic bytes of every value 0 to 255.
std::string Garbage(std::size_t length, std::uint32_t seed)
{
    std::string bytes(length, '\0');
    for (char& byte : bytes) {
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<char>(seed >> 24);
    }
    return bytes;
}

std::string Repeat(const std::string& line, std::size_t totalLength)
{
    std::string text;
    text.reserve(totalLength + line.size());
    while (text.size() < totalLength) text += line;
    return text;
}

class BadInputTest : public TraceTest
{
protected:
    // The file's bytes after the timestamp; "" when nothing was written.
    std::string WrittenAfterTimestamp()
    {
        const std::string content = ReadFileBytes(LogPath("trace_0.txt"));
        if (content.empty()) return content;
        EXPECT_TRUE(StartsWithTimestamp(content)) << content.substr(0, 40);
        return content.substr(kTimestampLength);
    }
};

const std::string kNothing;  // expected when the record is filtered out

// One record per row, each in a freshly emptied file. Text, tag and source
// file are written byte for byte: NUL bytes, line breaks and bytes above 0x7F
// included, so a record with a line break spans lines. Levels without a name
// show their number in the name's place.
TEST_F(BadInputTest, RecordFields)
{
    const std::string slashes = SlashSeparates() ? "" : "//";
    const std::string lastSlash = SlashSeparates() ? "" : "/";
    const struct {
        const char* name;
        int configured;
        int level;
        std::string tag;
        std::string sourceFile;
        int line;
        std::string text;
        std::string written;  // after the timestamp, line end included
    } cases[] = {
        {"NUL bytes", 3, 1, "a\0b"s, "s\0.cpp"s, 1, "x\0y\0"s,
         " CRIT a\0b s\0.cpp(line 1):  x\0y\0\n"s},
        {"line breaks", 3, 2, "two\nlines", "f.cpp", 2, "one\ntwo\r\n",
         " ERRO two\nlines f.cpp(line 2):  one\ntwo\r\n\n"},
        {"bytes above 0x7F", 3, 3, "\xC4\xD6", "\xE9\\\xFF.c", 3, "\x80\xFF\xFE",
         " WARN \xC4\xD6 \xFF.c(line 3):  \x80\xFF\xFE\n"},
        {"empty strings", 3, 3, "", "", 0, "", " WARN  (line 0):  \n"},
        {"line INT_MIN", 3, 1, "T", "f", INT_MIN, "x", " CRIT T f(line -2147483648):  x\n"},
        {"line INT_MAX", 3, 1, "T", "f", INT_MAX, "x", " CRIT T f(line 2147483647):  x\n"},
        {"level INT_MIN, configured INT_MAX", INT_MAX, INT_MIN, "T", "f", 1, "x",
         " -2147483648 T f(line 1):  x\n"},
        {"level 0, configured INT_MAX", INT_MAX, 0, "T", "f", 1, "x", kNothing},
        {"level 5, configured INT_MAX", INT_MAX, 5, "T", "f", 1, "x", " 5 T f(line 1):  x\n"},
        {"level INT_MAX, configured INT_MAX", INT_MAX, INT_MAX, "T", "f", 1, "x",
         " 2147483647 T f(line 1):  x\n"},
        {"level INT_MIN, configured 3", 3, INT_MIN, "T", "f", 1, "x",
         " -2147483648 T f(line 1):  x\n"},
        {"level 5, configured 3", 3, 5, "T", "f", 1, "x", kNothing},
        {"level INT_MAX, configured 3", 3, INT_MAX, "T", "f", 1, "x", kNothing},
        {"level INT_MIN, configured INT_MIN", INT_MIN, INT_MIN, "T", "f", 1, "x",
         " -2147483648 T f(line 1):  x\n"},
        {"level 1, configured INT_MIN", INT_MIN, 1, "T", "f", 1, "x", kNothing},
        {"level 0, configured INT_MIN", INT_MIN, 0, "T", "f", 1, "x", kNothing},
        {"source file \\", 3, 1, "T", "\\", 1, "x", " CRIT T (line 1):  x\n"},
        {"source file \\\\\\", 3, 1, "T", "\\\\\\", 1, "x", " CRIT T (line 1):  x\n"},
        {"source file C:\\", 3, 1, "T", "C:\\", 1, "x", " CRIT T (line 1):  x\n"},
        {"source file //", 3, 1, "T", "//", 1, "x", " CRIT T " + slashes + "(line 1):  x\n"},
        {"source file \\/\\/", 3, 1, "T", "\\/\\/", 1, "x",
         " CRIT T " + lastSlash + "(line 1):  x\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPreltaTrace* trace = Start();
        trace->SetTraceLevel(c.configured);
        trace->Traceout(c.level, c.tag, c.sourceFile, c.line, c.text);
        const std::string written = WrittenAfterTimestamp();
        EXPECT_EQ(written, InTextMode(c.written));
        EXPECT_EQ(CPreltaTraceTestAccess::RecordCount(*trace), c.written.empty() ? 0 : 1);
        CPreltaTrace::destroy();
    }
}

// A 16 MiB text is one record, written whole; the next record follows it on a
// line of its own.
TEST_F(BadInputTest, SixteenMebibyteText)
{
    const std::string text = Repeat("0123456789abcdef", 16u << 20);
    CPreltaTrace* trace = Start();
    trace->Traceout(1, "BIG", "big.cpp", 1, text);
    trace->Traceout(1, "SMALL", "small.cpp", 2, "after");
    EXPECT_EQ(CPreltaTraceTestAccess::RecordCount(*trace), 2);
    CPreltaTrace::destroy();

    const std::vector<std::string> lines = ReadLines(LogPath("trace_0.txt"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(WithoutTimestamp(lines[0]) == "CRIT BIG big.cpp(line 1):  " + text)
        << "first record of " << lines[0].size() << " bytes differs";
    EXPECT_EQ(WithoutTimestamp(lines[1]), "CRIT SMALL small.cpp(line 2):  after");
}

// What each RunInfo.ini gives. The lookup reads the whole file whatever its
// length or bytes, a value ends at a NUL byte, at most 259 characters of a
// value count, and nothing that is not a section, key and value matters.
TEST_F(BadInputTest, RunInfoContent)
{
    const std::string section = "[TraceSet]\n";
    const std::string tenMiB = Repeat("filler=0123456789 abcdefghijklmnopqrstuvwxyz\n", 10u << 20);
    const std::string hundredKiB(100u << 10, 'q');
    const struct {
        const char* name;
        std::string content;
        int level;
        std::string path;
    } cases[] = {
        {"binary garbage", Garbage(64u << 10, 1), 3, LogPath("trace_0.txt")},
        {"settings between binary garbage",
         Garbage(64u << 10, 2) + "\n" + section + "TraceLevel=2\nTracePath=x\\g_0.txt\n" +
             Garbage(64u << 10, 3),
         2, LogPath("g_0.txt")},
        {"NUL byte inside values",
         section + "TraceLevel=2\0"
                   "9\nTracePath=a\\n_1\0.log\n"s,
         2, LogPath("n_1")},
        {"empty", "", 3, LogPath("trace_0.txt")},
        {"10 MiB before the section", tenMiB + section + "TraceLevel=1\nTracePath=a\\t_0.txt\n", 1,
         LogPath("t_0.txt")},
        {"10 MiB after the settings", section + "TraceLevel=2\nTracePath=a\\u_0.txt\n" + tenMiB, 2,
         LogPath("u_0.txt")},
        {"100 KiB line before the keys", section + hundredKiB + "\nTraceLevel=4\n", 4,
         LogPath("trace_0.txt")},
        {"100 KiB key before the keys", section + hundredKiB + "=5\nTraceLevel=2\n", 2,
         LogPath("trace_0.txt")},
        {"100 KiB section name",
         "[" + hundredKiB + "]\nTraceLevel=1\n" + section + "TraceLevel=2\n", 2,
         LogPath("trace_0.txt")},
        // 259 zeros: the 7 is never seen.
        {"100 KiB level value", section + "TraceLevel=" + std::string(100u << 10, '0') + "7\n", 0,
         LogPath("trace_0.txt")},
        // "Log\" and the first 255 characters of the name: the longest file
        // name the file system takes.
        {"100 KiB path value", section + "TracePath=Log\\" + std::string(100u << 10, 'p') + "\n", 3,
         LogPath(std::string(255, 'p'))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteRunInfo(c.content);
        CPreltaTrace* trace = Start();
        EXPECT_EQ(trace->GetTraceLevel(), c.level);
        EXPECT_EQ(trace->GetOutFilePath(), c.path);
        trace->Traceout(1, "T", "f", 1, "x");
        CPreltaTrace::destroy();
        EXPECT_EQ(ReadLines(c.path).size(), c.level >= 1 ? 1u : 0u);
        fs::remove(c.path);
    }
}

// A folder named RunInfo.ini counts as a missing file: the defaults apply.
// Reading a folder throws inside the C++ library; that must not reach the
// host nor leave a half-started object behind.
TEST_F(BadInputTest, RunInfoIsAFolder)
{
    const fs::path runInfo = ExecutableFolder() / "RunInfo.ini";
    fs::create_directory(runInfo);
    CPreltaTrace* trace = nullptr;
    EXPECT_NO_THROW(trace = Start());
    fs::remove(runInfo);
    ASSERT_NE(trace, nullptr);
    EXPECT_EQ(trace->GetTraceLevel(), 3);
    EXPECT_EQ(trace->GetOutFilePath(), LogPath("trace_0.txt"));
    trace->Traceout(1, "T", "f", 1, "x");
    EXPECT_EQ(ReadLines(LogPath("trace_0.txt")).size(), 1u);
}

}  // namespace
