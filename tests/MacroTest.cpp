#include <cctype>
#include <string>

#include "TraceTestSupport.h"

namespace {

using MacroTest = TraceTest;

// What Traceout writes for a source file passed to it: the part after the
// last separator the library knows ("\\" on Windows, also "/" elsewhere).
std::string AsTraceoutWrites(const std::string& path)
{
    const std::size_t separator = path.find_last_of(SlashSeparates() ? "/\\" : "\\");
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

// The name the macros pass, found by the compiler: cut at the last "/" or
// "\\", whichever system the path is of.
static_assert(*prelta::macros::SourceFileName("/src/a.cpp") == 'a', "evaluated at compile time");

TEST(SourceFileName, IsThePartAfterTheLastSlashOrBackslash)
{
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"/home/dev/app/src/myapp.cpp", "myapp.cpp"},
        {"D:\\src\\core\\worker.cpp", "worker.cpp"},
        {"C:/src\\core/worker.cpp", "worker.cpp"},
        {"D:\\src/core\\worker.cpp", "worker.cpp"},
        {"plain.c", "plain.c"},
        {"folder/", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(prelta::macros::SourceFileName(c.path), c.name) << c.path;
    }
}

// This file is compiled from its folder in the source tree, named with its
// full path on the command line (as CMake names every source), so __FILE__
// holds folders: a macro's record shows the file name alone, on every
// platform, while Traceout called with the same path keeps its own rule.
TEST_F(MacroTest, MacroRecordsShowTheFileNameWithoutFolders)
{
    const std::string path = __FILE__;
    ASSERT_NE(path.find_first_of("/\\"), std::string::npos) << path;
    Start();
    const int line = __LINE__ + 1;
    PRELTA_WARN("MACRO", "by the macro");
    CPreltaTrace::instance("test")->Traceout(3, "DIRECT", path, line, "by Traceout");
    const struct {
        const char* tag;
        const char* sourceFile;
        int line;
    } directCases[] = {
        {"SLASHES", "/home/dev/app/src/myapp.cpp", 12},
        {"BACKSLASHES", "D:\\src\\core\\worker", 42},
        {"MIXED", "C:/src\\core/worker.cpp", 7},
    };
    for (const auto& c : directCases) {
        CPreltaTrace::instance("test")->Traceout(3, c.tag, c.sourceFile, c.line, "direct");
    }
    std::vector<std::string> expected = {
        "WARN MACRO MacroTest.cpp(line " + std::to_string(line) + "):  by the macro",
        "WARN DIRECT " + AsTraceoutWrites(path) + "(line " + std::to_string(line) +
            "):  by Traceout",
    };
    for (const auto& c : directCases) {
        expected.push_back(std::string("WARN ") + c.tag + " " + AsTraceoutWrites(c.sourceFile) +
                           "(line " + std::to_string(c.line) + "):  direct");
    }
    std::vector<std::string> written;
    for (const std::string& record : ReadLines(LogPath("trace_0.txt"))) {
        written.push_back(WithoutTimestamp(record));
    }
    EXPECT_EQ(written, expected);
}

// Text whose every evaluation is counted.
struct CountedText {
    int evaluations = 0;
    std::string operator()(const std::string& text)
    {
        ++evaluations;
        return text;
    }
};

TEST_F(MacroTest, EachLevelMacroWritesItsLevelWithTheCallersFileAndLine)
{
    WriteRunInfo("[TraceSet]\nTraceLevel=4\n");
    Start();
    const struct {
        const char* levelName;
        int line;
        void (*trace)();
    } cases[] = {
        {"CRIT", __LINE__, [] { PRELTA_CRIT("TAG", "crit text"); }},
        {"ERRO", __LINE__, [] { PRELTA_ERRO("TAG", "erro text"); }},
        {"WARN", __LINE__, [] { PRELTA_WARN("TAG", "warn text"); }},
        {"INFO", __LINE__, [] { PRELTA_INFO("TAG", "info text"); }},
        {"-7", __LINE__, [] { PRELTA_TRACE(-7, "TAG", "-7 text"); }},
    };
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        c.trace();
        const std::string name = c.levelName;
        std::string text = name;
        for (char& letter : text) letter = static_cast<char>(std::tolower(letter));
        expected.push_back(name + " TAG MacroTest.cpp(line " + std::to_string(c.line) +
                           "):  " + text + " text");
    }
    std::vector<std::string> written;
    for (const std::string& line : ReadLines(LogPath("trace_0.txt"))) {
        written.push_back(WithoutTimestamp(line));
    }
    EXPECT_EQ(written, expected);
}

// The level field of a record line as a number: "WARN" is "3", "-7" stays.
std::string LevelNumber(const std::string& line)
{
    const std::string rest = WithoutTimestamp(line);
    const std::string name = rest.substr(0, rest.find(' '));
    for (int level = 1; level <= 4; ++level) {
        if (name == LevelName(level)) return std::to_string(level);
    }
    return name;
}

// For each configured level, the macro writes the records that Traceout
// writes, and evaluates the text of exactly those.
TEST_F(MacroTest, MacroFiltersAsTraceoutDoes)
{
    const char* configuredLevels[] = {"3", "0", "-2", "9", "word"};
    for (const char* configured : configuredLevels) {
        WriteRunInfo(std::string("[TraceSet]\nTraceLevel=") + configured + "\n");
        CPreltaTrace* trace = Start();
        std::string evaluated;
        for (int level = -3; level <= 10; ++level) {
            PRELTA_TRACE(level, "MACRO", (evaluated += std::to_string(level) + ",", "x"));
            trace->Traceout(level, "DIRECT", "f", 1, "x");
        }
        std::string byMacro;
        std::string byTraceout;
        for (const std::string& line : ReadLines(LogPath("trace_0.txt"))) {
            const bool macro = line.find(" MACRO ") != std::string::npos;
            (macro ? byMacro : byTraceout) += LevelNumber(line) + ",";
        }
        EXPECT_EQ(byMacro, byTraceout) << "TraceLevel=" << configured;
        EXPECT_EQ(evaluated, byMacro) << "TraceLevel=" << configured;
        CPreltaTrace::destroy();
    }
}

TEST_F(MacroTest, DroppedRecordEvaluatesNeitherTagNorText)
{
    CPreltaTrace* trace = Start();
    CountedText tag;
    CountedText text;
    PRELTA_INFO(tag("T"), text("dropped at level 3"));
    trace->SetTraceLevel(1);
    PRELTA_ERRO(tag("T"), text("dropped at level 1"));
    PRELTA_TRACE(0, tag("T"), text("level 0 is never written"));
    EXPECT_EQ(tag.evaluations, 0);
    EXPECT_EQ(text.evaluations, 0);
    EXPECT_TRUE(ReadLines(LogPath("trace_0.txt")).empty());
}

TEST_F(MacroTest, EachArgumentIsEvaluatedOnce)
{
    Start();
    int levelEvaluations = 0;
    CountedText tag;
    CountedText text;
    PRELTA_TRACE((++levelEvaluations, 2), tag("T"), text("written"));
    PRELTA_TRACE((++levelEvaluations, 4), tag("T"), text("dropped"));
    EXPECT_EQ(levelEvaluations, 2);
    EXPECT_EQ(tag.evaluations, 1);
    EXPECT_EQ(text.evaluations, 1);
    EXPECT_EQ(ReadLines(LogPath("trace_0.txt")).size(), 1u);
}

TEST_F(MacroTest, MacroIsOneStatementInAnUnbracedIf)
{
    Start();
    for (const bool fine : {true, false}) {
        if (fine)
            PRELTA_WARN("T", "fine");
        else
            PRELTA_CRIT("T", "not fine");
    }
    const std::vector<std::string> lines = ReadLines(LogPath("trace_0.txt"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("WARN T"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("CRIT T"), std::string::npos) << lines[1];
}

}  // namespace
