// TraceKeepRuns: no trace file is ever emptied; each start, switch and new
// path goes on in a new file of the name's sequence.
#include <fstream>
#include <map>
#include <memory>
#include <set>

#include "TraceTestSupport.h"

namespace {

constexpr int kMax = CPreltaTrace::FILE_MAX_RECORD_COUNT;

class KeepRunsTest : public TraceTest
{
protected:
    std::map<std::string, std::string> FilesInLog() const
    {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(LogFolder())) {
            files[entry.path().filename().string()] = ReadFileBytes(entry.path());
        }
        return files;
    }

    void RemoveFilesInLog() const
    {
        for (const auto& entry : fs::directory_iterator(LogFolder())) fs::remove_all(entry.path());
    }

    // A run of its own: starts the object, traces records numbered from
    // first, and destroys it; the file it ended in.
    std::string Run(int first, int count)
    {
        CPreltaTrace* trace = Start();
        TraceNumbered(trace, first, count);
        const std::string last = trace->GetOutFilePath();
        CPreltaTrace::destroy();
        return last;
    }

    // Whether the file holds exactly the records first to first + count - 1.
    static bool HoldsRecords(const fs::path& file, int first, int count)
    {
        const std::vector<std::string> lines = ReadLines(file);
        if (lines.size() != static_cast<std::size_t>(count)) return false;
        for (int k = 0; k < count; ++k) {
            const std::string& line = lines[static_cast<std::size_t>(k)];
            const std::string expected = "):  record " + std::to_string(first + k);
            if (line.size() < expected.size() ||
                line.compare(line.size() - expected.size(), expected.size(), expected) != 0) {
                return false;
            }
        }
        return true;
    }
};

// A second run finds the first run's two files as they were and goes on in
// the third.
TEST_F(KeepRunsTest, SecondRunKeepsTheFirstRunsFiles)
{
    WriteRunInfo("[TraceSet]\nTraceKeepRuns=1\n");
    EXPECT_EQ(Run(0, 4000), LogPath("trace_1.txt"));
    const auto firstRun = FilesInLog();
    ASSERT_EQ(firstRun.size(), 2u);
    EXPECT_TRUE(HoldsRecords(LogPath("trace_0.txt"), 0, kMax));
    EXPECT_TRUE(HoldsRecords(LogPath("trace_1.txt"), kMax, 1000));

    EXPECT_EQ(Run(10000, 100), LogPath("trace_2.txt"));
    auto afterSecond = FilesInLog();
    EXPECT_TRUE(HoldsRecords(LogPath("trace_2.txt"), 10000, 100));
    afterSecond.erase("trace_2.txt");
    EXPECT_EQ(afterSecond, firstRun);
}

// Where a start begins: above the highest number of the name's sequence that
// is present, whatever else the folder holds; at the configured name when
// none is. Only names the switch makes count (upper-case hexadecimal without
// leading zeros, ".txt"), and the configured name itself.
TEST_F(KeepRunsTest, StartBeginsAboveTheHighestNumberPresent)
{
    const struct {
        const char* tracePath;
        std::vector<std::string> present;
        const char* expected;
    } cases[] = {
        {"Log\\trace_0.txt", {}, "trace_0.txt"},
        {"Log\\trace_0.txt", {"trace_3.txt", "trace_7.txt"}, "trace_8.txt"},
        {"Log\\trace_0.txt", {"trace_F.txt"}, "trace_10.txt"},
        {"Log\\trace_0.txt", {"trace_FFFFFFFE.txt", "trace_5.txt"}, "trace_FFFFFFFF.txt"},
        {"Log\\trace_0.txt",
         {"trace_1.txt", "trace_09.txt", "trace_9.log", "trace_9.txt.bak", "trace_x.txt",
          "other_9.txt", "trace_.txt", "xtrace_9.txt", "trace_100000000.txt"},
         "trace_2.txt"},
        {"Log\\trace_0.txt", {"trace_0.txt"}, "trace_1.txt"},
        {"Log\\run_9.log", {"run_9.log"}, "run_A.txt"},
        {"Log\\run_9.log", {"run_3.txt"}, "run_4.txt"},
        {"Log\\run_9.log", {}, "run_9.log"},
    };
    for (const auto& c : cases) {
        WriteRunInfo(std::string("[TraceSet]\nTraceKeepRuns=1\nTracePath=") + c.tracePath + "\n");
        for (const std::string& name : c.present) {
            std::ofstream(LogPath(name)) << "kept " << name << "\n";
        }
        CPreltaTrace* trace = Start();
        EXPECT_EQ(trace->GetOutFilePath(), LogPath(c.expected)) << c.tracePath;
        TraceNumbered(trace, 0, 1);
        CPreltaTrace::destroy();
        EXPECT_TRUE(HoldsRecords(LogPath(c.expected), 0, 1)) << c.expected;
        for (const std::string& name : c.present) {
            EXPECT_EQ(ReadFileBytes(LogPath(name)), InTextMode("kept " + name + "\n")) << name;
        }
        RemoveFilesInLog();
    }
}

// Without the key, or with any value but 1, a start empties trace_0.txt and a
// switch empties trace_1.txt, as they always did.
TEST_F(KeepRunsTest, WithoutTheKeyStartAndSwitchEmptyAsBefore)
{
    for (const char* setting :
         {"", "TraceKeepRuns=0\n", "TraceKeepRuns=yes\n", "TraceKeepRuns=\n"}) {
        std::ofstream(LogPath("trace_0.txt")) << "left by an earlier run\n";
        std::ofstream(LogPath("trace_1.txt")) << "left by an earlier run\n";
        WriteRunInfo(std::string("[TraceSet]\n") + setting);
        EXPECT_EQ(Run(0, kMax + 1), LogPath("trace_1.txt")) << setting;
        EXPECT_TRUE(HoldsRecords(LogPath("trace_0.txt"), 0, kMax)) << setting;
        EXPECT_TRUE(HoldsRecords(LogPath("trace_1.txt"), kMax, 1)) << setting;
        EXPECT_EQ(FilesInLog().size(), 2u);
        RemoveFilesInLog();
    }
}

// Files of the sequence that appear while the run writes (made by another
// process) are passed over at the switch: it goes on above the highest, so
// that the numbers keep the order in which the files were started, which
// is the order TraceMaxFiles removes them in.
TEST_F(KeepRunsTest, SwitchGoesOnAboveFilesMadeMeanwhile)
{
    WriteRunInfo("[TraceSet]\nTraceKeepRuns=1\n");
    CPreltaTrace* trace = Start();
    TraceNumbered(trace, 0, kMax);
    std::ofstream(LogPath("trace_1.txt")) << "another process\n";
    std::ofstream(LogPath("trace_5.txt")) << "another process\n";
    TraceNumbered(trace, kMax, 1);
    EXPECT_EQ(trace->GetOutFilePath(), LogPath("trace_6.txt"));
    EXPECT_TRUE(HoldsRecords(LogPath("trace_6.txt"), kMax, 1));
    EXPECT_EQ(ReadFileBytes(LogPath("trace_1.txt")), InTextMode("another process\n"));
    EXPECT_TRUE(HoldsRecords(LogPath("trace_0.txt"), 0, kMax));
}

// SetOutFilePath empties nothing: an existing file is kept and the object
// goes on at the next free number of that path's sequence; a path of which
// nothing is present is used as it is.
TEST_F(KeepRunsTest, NewPathGoesOnAtItsNextFreeNumber)
{
    WriteRunInfo("[TraceSet]\nTraceKeepRuns=1\n");
    std::ofstream(LogPath("other_0.txt")) << "kept\n";
    CPreltaTrace* trace = Start();
    trace->SetOutFilePath(LogPath("other_0.txt"));
    EXPECT_EQ(trace->GetOutFilePath(), LogPath("other_1.txt"));
    TraceNumbered(trace, 0, 1);
    EXPECT_EQ(ReadFileBytes(LogPath("other_0.txt")), InTextMode("kept\n"));
    EXPECT_TRUE(HoldsRecords(LogPath("other_1.txt"), 0, 1));

    trace->SetOutFilePath(LogPath("third_5.txt"));
    EXPECT_EQ(trace->GetOutFilePath(), LogPath("third_5.txt"));
    // The object's own earlier file is kept too.
    trace->SetOutFilePath(LogPath("other_0.txt"));
    EXPECT_EQ(trace->GetOutFilePath(), LogPath("other_2.txt"));
    EXPECT_TRUE(HoldsRecords(LogPath("other_1.txt"), 0, 1));
}

// A name without "_" has no sequence: it is appended to at the start and at
// each switch, never emptied.
TEST_F(KeepRunsTest, NameWithoutNumberIsAppendedTo)
{
    WriteRunInfo("[TraceSet]\nTraceKeepRuns=1\nTracePath=plain.txt\n");
    const fs::path plain = Scratch() / "cwd" / "plain.txt";
    std::ofstream(plain) << "record -1\n";
    Run(0, kMax + 1);
    EXPECT_EQ(ReadLines(plain).size(), static_cast<std::size_t>(kMax + 2));
    Run(kMax + 1, 1);
    const std::vector<std::string> lines = ReadLines(plain);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kMax + 3));
    EXPECT_EQ(lines.front(), "record -1");
    EXPECT_NE(lines.back().find("record 3001"), std::string::npos);
}

// TraceMaxFiles=3 over five runs of 4,000 records: the three highest numbers
// are left, each whole, whichever run wrote them.
TEST_F(KeepRunsTest, MaxFilesBoundsTheWholeSequenceAcrossRuns)
{
    WriteRunInfo("[TraceSet]\nTraceKeepRuns=1\nTraceMaxFiles=3\n");
    std::ofstream(LogPath("other_0.txt")) << "not of the sequence\n";
    for (int run = 0; run < 5; ++run) {
        EXPECT_EQ(Run(run * 4000, 4000), LogPath(TraceName(2 * run + 1)));
        EXPECT_LE(FilesInLog().size(), 4u) << "after run " << run;
    }
    std::set<std::string> names;
    for (const auto& [name, bytes] : FilesInLog()) names.insert(name);
    EXPECT_EQ(names,
              (std::set<std::string>{"other_0.txt", "trace_7.txt", "trace_8.txt", "trace_9.txt"}));
    EXPECT_TRUE(HoldsRecords(LogPath("trace_7.txt"), 3 * 4000 + kMax, 1000));
    EXPECT_TRUE(HoldsRecords(LogPath("trace_8.txt"), 4 * 4000, kMax));
    EXPECT_TRUE(HoldsRecords(LogPath("trace_9.txt"), 4 * 4000 + kMax, 1000));
}

// With the bound, an earlier run's files go as soon as the new run's first
// file is made; a file a reader holds stays where the system refuses its
// removal (Windows), and goes at a later new file once it is let go.
TEST_F(KeepRunsTest, MaxFilesRemovesEarlierRunsAtStartAndRetriesHeldFiles)
{
    for (unsigned number = 0; number < 5; ++number) {
        std::ofstream(LogPath(TraceName(number))) << "earlier run\n";
    }
    auto reader = std::make_unique<FileFollower>(LogPath("trace_3.txt"));
    ASSERT_TRUE(reader->IsOpen());
    WriteRunInfo("[TraceSet]\nTraceKeepRuns=1\nTraceMaxFiles=2\n");
    CPreltaTrace* trace = Start();
    EXPECT_EQ(trace->GetOutFilePath(), LogPath("trace_5.txt"));
    std::set<std::string> expected{"trace_4.txt", "trace_5.txt"};
    if (HeldFilesResistRemoval()) expected.insert("trace_3.txt");
    std::set<std::string> names;
    for (const auto& [name, bytes] : FilesInLog()) names.insert(name);
    EXPECT_EQ(names, expected);

    reader.reset();
    TraceNumbered(trace, 0, kMax + 1);  // into trace_6.txt
    names.clear();
    for (const auto& [name, bytes] : FilesInLog()) names.insert(name);
    EXPECT_EQ(names, (std::set<std::string>{"trace_5.txt", "trace_6.txt"}));
}

}  // namespace
