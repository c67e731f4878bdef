// TraceMaxFiles: the run keeps its newest trace files and removes the older.
#include <fstream>
#include <memory>
#include <set>

#include "TraceTestSupport.h"

namespace {

constexpr int kMax = CPreltaTrace::FILE_MAX_RECORD_COUNT;

class TraceMaxFilesTest : public TraceTest
{
protected:
    std::set<std::string> FilesInLog() const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(LogFolder())) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    // Records numbered from first up to, not including, end: record i is the
    // (i % 3000)th of trace file i / 3000.
    static void TraceUpTo(CPreltaTrace* trace, int first, int end)
    {
        TraceNumbered(trace, first, end - first);
    }

    // Whether the file holds exactly the records of its number.
    bool HoldsItsRecords(int number, int records) const
    {
        const std::vector<std::string> lines = ReadLines(LogPath(TraceName(number)));
        if (lines.size() != static_cast<std::size_t>(records)) return false;
        for (int k = 0; k < records; ++k) {
            const std::string expected = "record " + std::to_string(number * kMax + k);
            const std::string& line = lines[static_cast<std::size_t>(k)];
            if (line.size() < expected.size() ||
                line.compare(line.size() - expected.size(), expected.size(), expected) != 0) {
                return false;
            }
        }
        return true;
    }
};

// Ten switches, trace_0.txt to trace_A.txt: after each the three newest are
// left, and an earlier run's files beyond them stay as they were.
TEST_F(TraceMaxFilesTest, KeepsTheNewestFilesOfTheRun)
{
    std::set<std::string> earlier;
    for (int number = 0xB; number <= 0x10; ++number) {
        std::ofstream(LogPath(TraceName(number))) << "left by an earlier run\n";
        earlier.insert(TraceName(number));
    }
    WriteRunInfo("[TraceSet]\nTraceMaxFiles=3\n");
    CPreltaTrace* trace = Start();
    TraceUpTo(trace, 0, 1);
    for (int switches = 1; switches <= 10; ++switches) {
        TraceUpTo(trace, (switches - 1) * kMax + 1, switches * kMax + 1);
        for (int number = 0; number <= switches; ++number) {
            EXPECT_EQ(fs::exists(LogPath(TraceName(number))), number >= switches - 2)
                << TraceName(number) << " after switch " << switches;
        }
    }
    std::set<std::string> expected = earlier;
    expected.insert({"trace_8.txt", "trace_9.txt", "trace_A.txt"});
    EXPECT_EQ(FilesInLog(), expected);
    EXPECT_TRUE(HoldsItsRecords(8, kMax));
    EXPECT_TRUE(HoldsItsRecords(9, kMax));
    EXPECT_TRUE(HoldsItsRecords(0xA, 1));
    for (const std::string& name : earlier) {
        EXPECT_EQ(ReadFileBytes(LogPath(name)), InTextMode("left by an earlier run\n")) << name;
    }
}

TEST_F(TraceMaxFilesTest, NoBoundWithoutANumberAboveZero)
{
    for (const char* settings : {"", "TraceMaxFiles=0\n", "TraceMaxFiles=word\n",
                                 "TraceMaxFiles=-3\n", "TraceMaxFiles=\n"}) {
        WriteRunInfo(std::string("[TraceSet]\n") + settings);
        CPreltaTrace* trace = Start();
        TraceUpTo(trace, 0, 4 * kMax + 1);
        CPreltaTrace::destroy();
        for (int number = 0; number <= 4; ++number) {
            EXPECT_TRUE(HoldsItsRecords(number, number < 4 ? kMax : 1))
                << TraceName(number) << " with " << settings;
        }
        for (const std::string& name : FilesInLog()) fs::remove(LogPath(name));
    }
}

// A reader holds trace_0.txt when its turn to go comes. Where that stops its
// removal (Windows), the trace goes on and the file goes at the next switch
// after the reader lets it go.
TEST_F(TraceMaxFilesTest, HeldFileDoesNotStopTheTraceAndGoesLater)
{
    WriteRunInfo("[TraceSet]\nTraceMaxFiles=3\n");
    CPreltaTrace* trace = Start();
    TraceUpTo(trace, 0, 1);
    auto reader = std::make_unique<FileFollower>(LogPath("trace_0.txt"));
    ASSERT_TRUE(reader->IsOpen());
    TraceUpTo(trace, 1, 3 * kMax + 2);  // into trace_3.txt, trace_0.txt's turn
    EXPECT_EQ(fs::exists(LogPath("trace_0.txt")), HeldFilesResistRemoval());
    EXPECT_TRUE(HoldsItsRecords(3, 2));
    EXPECT_EQ(ReadLines(LogPath("trace_1.txt")).size(), static_cast<std::size_t>(kMax));
    EXPECT_NE(reader->ReadNew().find("record 0"), std::string::npos);

    reader.reset();
    TraceUpTo(trace, 3 * kMax + 2, 4 * kMax + 1);  // into trace_4.txt
    EXPECT_EQ(FilesInLog(), (std::set<std::string>{"trace_2.txt", "trace_3.txt", "trace_4.txt"}));
    EXPECT_TRUE(HoldsItsRecords(4, 1));
}

// A name without "_" is its own successor: emptied at each switch, it is the
// run's current file and never removed.
TEST_F(TraceMaxFilesTest, NameWithoutUnderscoreIsNeverRemoved)
{
    WriteRunInfo("[TraceSet]\nTracePath=plain.txt\nTraceMaxFiles=1\n");
    CPreltaTrace* trace = Start();
    TraceNumbered(trace, 0, 2 * kMax + 2);
    const std::vector<std::string> lines = ReadLines(Scratch() / "cwd" / "plain.txt");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[1].find("record 6001"), std::string::npos);
}

// Paths longer than Windows' MAX_PATH open, and go, too.
TEST_F(TraceMaxFilesTest, FilesOfLongPathsGoToo)
{
    const std::string stem(230, 'x');
    WriteRunInfo("[TraceSet]\nTracePath=Log\\" + stem + "_0.txt\nTraceMaxFiles=1\n");
    CPreltaTrace* trace = Start();
    ASSERT_GT(trace->GetOutFilePath().size(), 260u);
    TraceNumbered(trace, 0, kMax + 1);
    EXPECT_EQ(FilesInLog(), std::set<std::string>{stem + "_1.txt"});
}

// A file the host sets is one of the run's files too, counted in turn.
TEST_F(TraceMaxFilesTest, FileTheHostSetsCountsInTurn)
{
    WriteRunInfo("[TraceSet]\nTraceMaxFiles=2\n");
    CPreltaTrace* trace = Start();
    TraceUpTo(trace, 0, 1);
    trace->SetOutFilePath(LogPath("other_0.txt"));
    EXPECT_EQ(FilesInLog(), (std::set<std::string>{"trace_0.txt", "other_0.txt"}));
    TraceNumbered(trace, 0, kMax + 1);  // into other_1.txt
    EXPECT_EQ(FilesInLog(), (std::set<std::string>{"other_0.txt", "other_1.txt"}));
}

// A switch whose file cannot be made (a folder holds its name) leaves the
// object silent; the file it could not make is no file of the run, so the
// bound removes nothing for it and the full trace_0.txt stays.
TEST_F(TraceMaxFilesTest, SwitchThatCannotOpenRemovesNothing)
{
    WriteRunInfo("[TraceSet]\nTraceMaxFiles=1\n");
    fs::create_directory(LogPath("trace_1.txt"));
    CPreltaTrace* trace = Start();
    TraceUpTo(trace, 0, kMax + 1);
    EXPECT_EQ(trace->GetOutFilePath(), LogPath("trace_1.txt"));
    EXPECT_TRUE(HoldsItsRecords(0, kMax));
}

}  // namespace
