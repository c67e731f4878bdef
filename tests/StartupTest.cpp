/*
 * Checks what a newly started trace object takes from RunInfo.ini and which file it opens,
 * including the cases where no file can be opened. Each test first prepares the folders and
 * settings, then starts the object and compares its level, its path and what is on disk. Without
 * settings the expected values are level 3 and an empty trace_0.txt in the Log folder.
 */
#include <climits>
#include <fstream>

#include "TraceTestSupport.h"

namespace {

using StartupTest = TraceTest;

TEST_F(StartupTest, DefaultsWithoutRunInfo)
{
    CPreltaTrace* trace = Start();
    EXPECT_EQ(trace->GetTraceLevel(), 3);
    EXPECT_EQ(trace->GetOutFilePath(), LogPath("trace_0.txt"));
    EXPECT_TRUE(fs::exists(LogPath("trace_0.txt")));
    EXPECT_EQ(fs::file_size(LogPath("trace_0.txt")), 0u);
}

TEST_F(StartupTest, ExistingTraceFileIsEmptied)
{
    // The temporary stream closes at the end of this statement, so the old text is on disk before
    // Start() opens the file.
    std::ofstream(LogPath("trace_0.txt")) << "old content\n";
    Start();
    EXPECT_EQ(fs::file_size(LogPath("trace_0.txt")), 0u);
}

TEST_F(StartupTest, ConfiguredTraceLevel)
{
    // The value is read as a leading integer: blanks are skipped and reading stops at the first
    // other character, so "4 ; info" gives 4. Text without digits gives 0, not the default 3, and
    // numbers too large for an int end at its limits.
    const struct {
        const char* value;
        int level;
    } cases[] = {
        {"2", 2},
        {"0", 0},
        {"word", 0},
        {"9", 9},
        {"   7", 7},
        {"-3", -3},
        {"", 0},
        {"4 ; info", 4},
        {"99999999999", INT_MAX},
        {"-99999999999", INT_MIN},
    };
    for (const auto& c : cases) {
        WriteRunInfo(std::string("[TraceSet]\nTraceLevel=") + c.value + "\n");
        EXPECT_EQ(Start()->GetTraceLevel(), c.level) << c.value;
        // The next row needs a new object, because the level is taken from RunInfo.ini at the
        // start.
        CPreltaTrace::destroy();
    }
}

TEST_F(StartupTest, ConfiguredTracePath)
{
    // Only the name after the last separator is kept and placed in the Log folder, so
    // "D:\\logs\\run_7.txt" becomes run_7.txt there. A name without a separator stays as it is.
    const struct {
        const char* value;
        std::string expected;
    } cases[] = {
        {"D:\\logs\\run_7.txt", LogPath("run_7.txt")},
        {"Log\\trace_0.txt", LogPath("trace_0.txt")},
        {"\\\\server\\share\\x_1.txt", LogPath("x_1.txt")},
        {"plain.txt", "plain.txt"},
        {"logs/a_0.txt", SlashSeparates() ? LogPath("a_0.txt") : "logs/a_0.txt"},
        {"\"C:\\quoted dir\\q_0.txt\"", LogPath("q_0.txt")},
        {"\\first_0.txt", LogPath("first_0.txt")},  // the only separator comes first
        {"Log\\_0.txt", LogPath("_0.txt")},
    };
    for (const auto& c : cases) {
        WriteRunInfo(std::string("[TraceSet]\nTracePath=") + c.value + "\n");
        EXPECT_EQ(Start()->GetOutFilePath(), c.expected) << c.value;
        CPreltaTrace::destroy();
    }
}

TEST_F(StartupTest, RelativeNameIsOpenedInTheCurrentFolder)
{
    WriteRunInfo("[TraceSet]\nTracePath=plain.txt\n");
    Start()->Traceout(1, "T", "f", 1, "x");
    EXPECT_EQ(ReadLines(Scratch() / "cwd" / "plain.txt").size(), 1u);
}

TEST_F(StartupTest, NameEndingInSeparatorLeavesTheObjectSilent)
{
    // Nothing follows the last separator, so the path is the Log folder itself, which cannot be
    // opened as a file.
    WriteRunInfo("[TraceSet]\nTracePath=D:\\logs\\\n");
    CPreltaTrace* trace = Start();
    EXPECT_EQ(trace->GetOutFilePath(), LogPath(""));
    trace->Traceout(1, "T", "f", 1, "x");
    EXPECT_TRUE(fs::is_empty(LogFolder()));
}

TEST_F(StartupTest, MissingLogFolderGivesAWorkingSilentObject)
{
    RemoveLogFolder();
    CPreltaTrace* trace = Start();
    EXPECT_EQ(trace->GetTraceLevel(), 3);
    EXPECT_EQ(trace->GetOutFilePath(), LogPath("trace_0.txt"));
    // Ten calls more than one file holds: the unchanged path below shows that unwritten records
    // cause no file switch.
    for (int i = 0; i < CPreltaTrace::FILE_MAX_RECORD_COUNT + 10; ++i) {
        trace->Traceout(1, "T", "f", i, "x");
    }
    EXPECT_FALSE(fs::exists(LogFolder()));
    EXPECT_EQ(trace->GetOutFilePath(), LogPath("trace_0.txt"));

    // Silent until destroyed: a Log folder made now is not used.
    fs::create_directories(LogFolder());
    trace->Traceout(1, "T", "f", 1, "x");
    EXPECT_TRUE(fs::is_empty(LogFolder()));
}

// Without an application-data folder a name that needs the trace folder opens
// nothing, even where the path built on the unknown folder could be opened:
// the child's root holds a writable Corvane/Tessivo/Log. A bare name,
// relative to the current folder, still works.
TEST_F(StartupTest, UnknownAppDataFolderLeavesTheObjectSilent)
{
    const fs::path root = Scratch() / "root";
    fs::create_directories(root / "Corvane" / "Tessivo" / "Log");
    fs::permissions(root / "Corvane" / "Tessivo" / "Log", fs::perms::all);
    const int result = RunWithoutAppDataFolder(
        [] {
            CPreltaTrace* trace = CPreltaTrace::instance("test");
            const bool silentPath = trace->GetOutFilePath() == "/Corvane/Tessivo/Log/trace_0.txt";
            trace->Traceout(1, "T", "f", 1, "x");
            return silentPath && fs::is_empty("/Corvane/Tessivo/Log") ? 0 : 1;
        },
        root);
    // A negative result means the child could not be set up, which is a skip and not a failure.
    if (result < 0) GTEST_SKIP() << "needs root and a user id without a password entry";
    EXPECT_EQ(result, 0);

    WriteRunInfo("[TraceSet]\nTracePath=plain.txt\n");
    // The child runs under another user id and must be able to create plain.txt here.
    fs::permissions(Scratch() / "cwd", fs::perms::all, fs::perm_options::add);
    const int bare = RunWithoutAppDataFolder([] {
        CPreltaTrace::instance("test")->Traceout(1, "T", "f", 1, "x");
        CPreltaTrace::destroy();
        return fs::file_size("plain.txt") > 0 ? 0 : 1;
    });
    EXPECT_EQ(bare, 0);
}

TEST_F(StartupTest, RunInfoIsReadBesideTheExecutableNotInTheCurrentFolder)
{
    // Level 1 differs from the default 3, so reading this file by mistake would show.
    std::ofstream(Scratch() / "cwd" / "RunInfo.ini") << "[TraceSet]\nTraceLevel=1\n";
    EXPECT_EQ(Start()->GetTraceLevel(), 3);
}

}  // namespace
