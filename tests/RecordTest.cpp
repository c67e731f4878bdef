#include <ctime>
#include <fstream>
#include <iterator>
#include <regex>

#include "TraceTestSupport.h"

namespace {

using RecordTest = TraceTest;

TEST_F(RecordTest, LineHoldsEveryFieldInOrder)
{
    CPreltaTrace* trace = Start();
    const std::time_t before = std::time(nullptr);
    trace->Traceout(3, "CORE", "D:\\src\\core\\worker", 42, "queue empty");
    const std::time_t after = std::time(nullptr);

    const std::vector<std::string> lines = ReadLines(LogPath("trace_0.txt"));
    ASSERT_EQ(lines.size(), 1u);
    const std::string& line = lines[0];
    EXPECT_TRUE(std::regex_match(
        line,
        std::regex(
            R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] WARN CORE worker\(line 42\):  queue empty)")))
        << line;
    const std::string stamp = line.substr(0, kTimestampLength);
    EXPECT_TRUE(stamp == LocalTimestamp(before) || stamp == LocalTimestamp(after)) << stamp;
}

// The file is written in text mode: every "\n", the record's own and any in
// its text, ends a line the platform's way.
TEST_F(RecordTest, LinesEndThePlatformsWay)
{
    CPreltaTrace* trace = Start();
    trace->Traceout(1, "T", "f", 1, "x");
    trace->Traceout(1, "T", "f", 2, "two\nlines");
    const std::string bytes = ReadFileBytes(LogPath("trace_0.txt"));
    const std::string first = " CRIT T f(line 1):  x" + LineEnd();
    const std::string second = " CRIT T f(line 2):  two" + LineEnd() + "lines" + LineEnd();
    const std::size_t stamp = 21;
    ASSERT_EQ(bytes.size(), stamp + first.size() + stamp + second.size()) << bytes;
    EXPECT_EQ(bytes.substr(stamp, first.size()), first);
    EXPECT_EQ(bytes.substr(stamp + first.size() + stamp), second);
}

// A viewer or log shipper opens the live file while the library writes it,
// reads what is there and follows what comes after.
TEST_F(RecordTest, LiveFileCanBeFollowedByAReader)
{
    CPreltaTrace* trace = Start();
    TraceNumbered(trace, 0, 2);
    FileFollower follower(LogPath("trace_0.txt"));
    ASSERT_TRUE(follower.IsOpen());
    const std::string first = follower.ReadNew();
    EXPECT_NE(first.find("record 1" + LineEnd()), std::string::npos) << first;

    TraceNumbered(trace, 2, 1);
    const std::string added = follower.ReadNew();
    EXPECT_EQ(WithoutTimestamp(added), "CRIT NUM num.cpp(line 2):  record 2" + LineEnd());

    // A reader through the C++ library's streams does not hold the writer up either.
    std::ifstream viewer(LogPath("trace_0.txt"));
    ASSERT_TRUE(viewer.is_open());
    TraceNumbered(trace, 3, 1);
    int viewed = 0;
    for (std::string line; std::getline(viewer, line);) ++viewed;
    EXPECT_EQ(viewed, 4);
}

TEST_F(RecordTest, EveryRecordIsOnDiskWhenTraceoutReturns)
{
    CPreltaTrace* trace = Start();
    for (int i = 1; i <= 3; ++i) {
        trace->Traceout(2, "T", "f.cpp", i, "x");
        EXPECT_EQ(ReadLines(LogPath("trace_0.txt")).size(), static_cast<size_t>(i));
    }
}

// Which of the levels -1 to 5 are written, for a configured level.
std::string WrittenLevels(const std::vector<std::string>& lines)
{
    std::string levels;
    for (const std::string& line : lines) {
        const std::size_t start = 22;
        levels += line.substr(start, line.find(' ', start) - start) + ",";
    }
    return levels;
}

TEST_F(RecordTest, LevelFilter)
{
    const struct {
        const char* configured;
        const char* written;
    } cases[] = {
        {"3", "-1,CRIT,ERRO,WARN,"},
        {"2", "-1,CRIT,ERRO,"},
        {"1", "-1,CRIT,"},
        {"0", "-1,"},
        {"word", "-1,"},
        {"-1", "-1,"},
        {"-2", ""},
        {"4", "-1,CRIT,ERRO,WARN,INFO,"},
        {"9", "-1,CRIT,ERRO,WARN,INFO,5,"},
    };
    for (const auto& c : cases) {
        WriteRunInfo(std::string("[TraceSet]\nTraceLevel=") + c.configured + "\n");
        CPreltaTrace* trace = Start();
        for (int level = -1; level <= 5; ++level) trace->Traceout(level, "T", "f", 1, "x");
        EXPECT_EQ(WrittenLevels(ReadLines(LogPath("trace_0.txt"))), c.written) << c.configured;
        CPreltaTrace::destroy();
    }
}

TEST_F(RecordTest, SetTraceLevelFiltersTheNextRecord)
{
    CPreltaTrace* trace = Start();
    trace->SetTraceLevel(4);
    EXPECT_EQ(trace->GetTraceLevel(), 4);
    trace->Traceout(4, "T", "f", 1, "x");
    trace->SetTraceLevel(1);
    trace->Traceout(2, "T", "f", 2, "x");
    EXPECT_EQ(WrittenLevels(ReadLines(LogPath("trace_0.txt"))), "INFO,");
}

TEST_F(RecordTest, SetOutFilePathMovesTracingToAnEmptiedFile)
{
    CPreltaTrace* trace = Start();
    TraceNumbered(trace, 0, 2);
    const std::string moved = (Scratch() / "moved_5.txt").string();
    std::ofstream(moved) << "old\n";
    trace->SetOutFilePath(moved);
    EXPECT_EQ(trace->GetOutFilePath(), moved);
    TraceNumbered(trace, 2, CPreltaTrace::FILE_MAX_RECORD_COUNT + 1);
    EXPECT_EQ(ReadLines(LogPath("trace_0.txt")).size(), 2u);
    EXPECT_EQ(ReadLines(moved).size(), 3000u);  // count restarted at 0 on the move
    EXPECT_EQ(trace->GetOutFilePath(), (Scratch() / "moved_6.txt").string());
    EXPECT_EQ(ReadLines(Scratch() / "moved_6.txt").size(), 1u);
}

// A path that cannot be opened silences the object for good: later records
// and a later path that could be opened write nothing, and the file left
// keeps what it held.
TEST_F(RecordTest, SetOutFilePathThatCannotBeOpenedSilencesTheObject)
{
    CPreltaTrace* trace = Start();
    TraceNumbered(trace, 0, 2);
    const std::string unopenable = (Scratch() / "missing" / "moved_0.txt").string();
    trace->SetOutFilePath(unopenable);
    EXPECT_EQ(trace->GetOutFilePath(), unopenable);
    TraceNumbered(trace, 2, CPreltaTrace::FILE_MAX_RECORD_COUNT + 1);
    const std::string openable = (Scratch() / "moved_0.txt").string();
    trace->SetOutFilePath(openable);
    TraceNumbered(trace, 0, 1);
    EXPECT_EQ(ReadLines(LogPath("trace_0.txt")).size(), 2u);
    EXPECT_FALSE(fs::exists(Scratch() / "missing"));
    EXPECT_FALSE(fs::exists(openable));
}

// An object that started silent stays silent when it is given a path.
TEST_F(RecordTest, SetOutFilePathLeavesASilentObjectSilent)
{
    RemoveLogFolder();
    CPreltaTrace* trace = Start();
    const std::string openable = (Scratch() / "moved_0.txt").string();
    trace->SetOutFilePath(openable);
    EXPECT_EQ(trace->GetOutFilePath(), openable);
    TraceNumbered(trace, 0, 1);
    EXPECT_FALSE(fs::exists(openable));
}

}  // namespace
