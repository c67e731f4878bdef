// Hosts installed in folders of any name, for users of any name: the host's
// RunInfo.ini is read and the records reach the user's application-data
// folder. Each case runs a copy of this host from the folder.
#include <cstdlib>
#include <fstream>

#include "HostCopy.h"
#include "TraceTestSupport.h"

namespace {

class FolderNameTest : public TraceTest
{
protected:
    void SetUp() override
    {
        TraceTest::SetUp();
        const std::string untestable = FolderNamesUntestableBecause();
        if (!untestable.empty()) GTEST_SKIP() << untestable;
    }

    // Runs a copy of this host from folder beside a RunInfo.ini with level 4
    // and expects the level read and the copy's record in the Log folder.
    void ExpectCopyReadsRunInfo(const fs::path& folder)
    {
        fs::create_directories(folder);
        std::ofstream(folder / "RunInfo.ini") << "[TraceSet]\nTraceLevel=4\n";
        EXPECT_EQ(RunHostCopy(folder), kHostCopyExitBase + 4) << folder;
        const std::vector<std::string> lines = ReadLines(LogFolder() / "trace_0.txt");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("from the copied host"), std::string::npos);
    }
};

// What start-up read, as the copy's exit code. A normal run skips this test.
TEST(HostCopy, DISABLED_ExitsWithTheTraceLevel)
{
    CPreltaTrace* trace = CPreltaTrace::instance("copy");
    const int level = trace->GetTraceLevel();
    trace->Traceout(1, "COPY", "copy.cpp", 1, "from the copied host");
    CPreltaTrace::destroy();
    std::exit(kHostCopyExitBase + level);
}

// Names that the Windows ANSI code page 1252 cannot spell, and one it can.
TEST_F(FolderNameTest, HostAndUserFoldersOfAnyName)
{
    const char* const names[] = {u8"Программы", u8"Łódź", u8"アプリ", u8"Prüfung"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const fs::path folder = Scratch() / fs::u8path(name);
        if (!UseAppDataFolder(folder / "AppData")) GTEST_SKIP() << "the app-data folder is fixed";
        ExpectCopyReadsRunInfo(folder / "app");
    }
}

// 5 folders of 74 characters: over 260 in all, while their short forms fit.
TEST_F(FolderNameTest, ExecutablePathLongerThan260Characters)
{
    const auto longName = [](char number) {
        return std::string("Folder number ") + number +
               " with a long name that makes the path longer than it may be";
    };
    const struct RemovedAtEnd {
        fs::path folder;
        ~RemovedAtEnd() { RemoveFolderTree(folder); }
    } top{Scratch() / longName('1')};
    fs::path folder = top.folder;
    for (char number = '2'; number <= '5'; ++number) folder /= longName(number);
    ASSERT_GT((folder / "host.exe").native().size(), 260u);
    ExpectCopyReadsRunInfo(folder);
}

}  // namespace
