/*
 * Checks when the trace moves on to its next file, what that file is called and what becomes of
 * content already there. Each test starts a trace, writes numbered records up to or past the limit
 * of one file, then compares the current path and the line counts on disk. The switch is made by
 * the call that follows the last record that fits, not by that record itself, so the tests count
 * to kMax and then go one or two further.
 */
#include <fstream>

#include "TraceTestSupport.h"

namespace {

using FileSwitchTest = TraceTest;

constexpr int kMax = CPreltaTrace::FILE_MAX_RECORD_COUNT;

TEST_F(FileSwitchTest, FilteredRecordAfterTheLastSwitches)
{
    CPreltaTrace* trace = Start();
    // Records 0 to 2999 fill the first file exactly, and no second file exists until another call
    // comes.
    TraceNumbered(trace, 0, kMax);
    EXPECT_EQ(trace->GetOutFilePath(), LogPath("trace_0.txt"));
    EXPECT_FALSE(fs::exists(LogPath("trace_1.txt")));

    // The filtered call still makes the switch but writes nothing, which leaves the new file at 0
    // bytes.
    trace->Traceout(4, "T", "f", 1, "dropped");  // level 4 is above the default 3
    EXPECT_EQ(trace->GetOutFilePath(), LogPath("trace_1.txt"));
    EXPECT_EQ(fs::file_size(LogPath("trace_1.txt")), 0u);
    EXPECT_EQ(ReadLines(LogPath("trace_0.txt")).size(), static_cast<size_t>(kMax));

    trace->Traceout(0, "T", "f", 1, "level 0");  // never written, never switches early
    // Numbering starts at 0, so the record numbered kMax is the first one of the second file.
    TraceNumbered(trace, kMax, 1);
    const std::vector<std::string> lines = ReadLines(LogPath("trace_1.txt"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("record 3000"), std::string::npos);
}

TEST_F(FileSwitchTest, WrittenRecordAfterTheLastStartsTheNextFile)
{
    CPreltaTrace* trace = Start();
    TraceNumbered(trace, 0, kMax + 1);
    const std::vector<std::string> lines = ReadLines(LogPath("trace_1.txt"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("record 3000"), std::string::npos);
}

TEST_F(FileSwitchTest, NamesCountUpInHex)
{
    const struct {
        const char* configured;
        std::vector<const char*> files;
    } cases[] = {
        {"Log\\trace_E.txt", {"trace_E.txt", "trace_F.txt", "trace_10.txt"}},
        {"D:\\logs\\run_9.log", {"run_9.log", "run_A.txt", "run_B.txt"}},
    };
    for (const auto& c : cases) {
        WriteRunInfo(std::string("[TraceSet]\nTracePath=") + c.configured + "\n");
        CPreltaTrace* trace = Start();
        // 6001 records: two full files of 3000 and one record in the third.
        TraceNumbered(trace, 0, 2 * kMax + 1);
        EXPECT_EQ(trace->GetOutFilePath(), LogPath(c.files.back()));
        const size_t expectedLines[] = {kMax, kMax, 1};
        for (size_t i = 0; i < c.files.size(); ++i) {
            EXPECT_EQ(ReadLines(LogPath(c.files[i])).size(), expectedLines[i]) << c.files[i];
        }
        // The object must go before the next case, whose Start has to take up a different
        // TracePath.
        CPreltaTrace::destroy();
    }
}

TEST_F(FileSwitchTest, DefaultNamesRunFromZeroThroughTen)
{
    CPreltaTrace* trace = Start();
    // 48001 records fill the 16 files 0 to F and put one record into trace_10.txt.
    TraceNumbered(trace, 0, 16 * kMax + 1);
    const char* const names[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8",
                                 "9", "A", "B", "C", "D", "E", "F", "10"};
    for (const char* name : names) {
        EXPECT_TRUE(fs::exists(LogPath(std::string("trace_") + name + ".txt"))) << name;
    }
    EXPECT_EQ(trace->GetOutFilePath(), LogPath("trace_10.txt"));
}

TEST_F(FileSwitchTest, ExistingNextFileIsEmptied)
{
    // If the switch appended instead of emptying, this line would be counted as a second one
    // below.
    std::ofstream(LogPath("trace_1.txt")) << "left from an earlier run\n";
    CPreltaTrace* trace = Start();
    TraceNumbered(trace, 0, kMax + 1);
    EXPECT_EQ(ReadLines(LogPath("trace_1.txt")).size(), 1u);
}

// With no underscore there is no number to count up, so the switch reopens the same file and
// empties it: of 3002 records the last two remain.
TEST_F(FileSwitchTest, NameWithoutUnderscoreIsEmptiedAgain)
{
    WriteRunInfo("[TraceSet]\nTracePath=plain.txt\n");
    CPreltaTrace* trace = Start();
    TraceNumbered(trace, 0, kMax + 2);
    EXPECT_EQ(trace->GetOutFilePath(), "plain.txt");
    // A bare file name is taken relative to the working directory, not to the log folder.
    EXPECT_EQ(ReadLines(Scratch() / "cwd" / "plain.txt").size(), 2u);
}

// An underscore in a folder above the file must not be taken for the file's.
TEST_F(FileSwitchTest, UnderscoreInAFolderStaysInTheLogFolder)
{
    // The underscore has to be in the folder above Log, so the application-data folder itself is
    // moved to j_smith.
    if (!UseAppDataFolder(Scratch() / "j_smith"))
        GTEST_SKIP() << "the app-data folder is fixed here";
    WriteRunInfo("[TraceSet]\nTracePath=Log\\plain.txt\n");
    CPreltaTrace* trace = Start();
    const std::string path = trace->GetOutFilePath();
    EXPECT_EQ(path, LogPath("plain.txt"));
    TraceNumbered(trace, 0, kMax + 1);
    EXPECT_EQ(trace->GetOutFilePath(), path);
    EXPECT_EQ(ReadLines(path).size(), 1u);
    // Counting up from the folder's underscore would cut the path after "j_" and make this file
    // beside the folder.
    EXPECT_FALSE(fs::exists(Scratch() / "j_1.txt"));
}

// Windows opens paths through "/" as well as "\\": such an underscore is a
// folder's too, on every platform.
TEST_F(FileSwitchTest, ForwardSlashPathThroughAFolderWithUnderscoreStaysInIt)
{
    const fs::path folder = Scratch() / "j_smith" / "Log";
    fs::create_directories(folder);
    const std::string path = (folder / "plain.txt").generic_string();
    // The path must hold no backslash, or the test would not show that "/" alone ends a folder
    // name.
    ASSERT_EQ(path.find('\\'), std::string::npos);
    CPreltaTrace* trace = Start();
    trace->SetOutFilePath(path);
    TraceNumbered(trace, 0, kMax + 1);
    EXPECT_EQ(trace->GetOutFilePath(), path);
    // Record 3001 emptied the file and is the one line left in it.
    EXPECT_EQ(ReadLines(folder / "plain.txt").size(), 1u);
    EXPECT_FALSE(fs::exists(Scratch() / "j_1.txt"));
}

}  // namespace
