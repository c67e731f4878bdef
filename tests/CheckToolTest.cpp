// preltatrace-check run on hosts that are set up in the ways that make a host
// write or stay silent: its exit status, what it says, and that it leaves the
// trace folder as it found it.
#include <fstream>
#include <string>
#include <vector>

#include "CheckToolRun.h"
#include "HostCopy.h"
#include "TraceTestSupport.h"

namespace {

constexpr int kWrites = 0;
constexpr int kWritesNothing = 1;

// What a trace file holds before the tool runs, and must hold after.
const char kEarlierRecords[] = "[2024-01-01 00:00:00] CRIT OLD old.cpp(line 1):  earlier\n";

void ExpectHolds(const std::string& text, const std::string& fragment)
{
    EXPECT_NE(text.find(fragment), std::string::npos) << "no \"" << fragment << "\" in:\n" << text;
}

class CheckToolTest : public TraceTest
{
protected:
    fs::path HostFolder() const { return Scratch() / "app"; }

    void WriteHostRunInfo(const std::string& text)
    {
        fs::create_directories(HostFolder());
        std::ofstream(HostFolder() / "RunInfo.ini", std::ios::binary) << text;
    }

    // Runs the tool on the host's executable (which need not exist) and
    // expects its exit status, each of the fragments in its report, and the
    // Log folder as it was: missing, or holding the same trace_0.txt.
    std::string ExpectCheck(int exitStatus, const std::vector<std::string>& fragments)
    {
        fs::create_directories(HostFolder());
        const bool logFolder = fs::exists(LogFolder());
        if (logFolder)
            std::ofstream(LogFolder() / "trace_0.txt", std::ios::binary) << kEarlierRecords;
        std::string report;
        EXPECT_EQ(RunCheckTool(HostFolder() / "host.exe", report), exitStatus) << report;
        for (const std::string& fragment : fragments) ExpectHolds(report, fragment);
        if (logFolder) {
            EXPECT_EQ(ReadFileBytes(LogFolder() / "trace_0.txt"), kEarlierRecords);
            EXPECT_EQ(std::distance(fs::directory_iterator(LogFolder()), fs::directory_iterator()),
                      1);
        } else {
            EXPECT_FALSE(fs::exists(LogFolder()));
        }
        return report;
    }

    std::string LogFolderText() const
    {
        return LogPath("trace_0.txt").substr(0, LogPath("").size() - 1);
    }
};

struct CheckCase {
    const char* name;
    const char* runInfo;  // nullptr: none
    bool logFolder;
    int exitStatus;
    std::vector<std::string> fragments;
};

TEST_F(CheckToolTest, HostsThatWriteAndHostsThatStaySilent)
{
    const std::vector<CheckCase> cases = {
        {"no RunInfo.ini, the Log folder present",
         nullptr,
         true,
         kWrites,
         {"missing: the defaults apply", "trace level: 3, writes levels 1 to 3: CRIT ERRO WARN",
          "(exists, the file can be written)", "result: the host writes levels 1 to 3",
          "TraceMaxFiles: \"\"", "trace files: every file kept",
          "encoding: the host's bytes as they are"}},
        {"no Log folder",
         nullptr,
         false,
         kWritesNothing,
         {"(missing)", "result: nothing of levels 1 to 4 is written",
          "is missing, and the library creates no folder", "mend: mkdir"}},
        {"TraceLevel=0",
         "[TraceSet]\nTraceLevel=0\n",
         true,
         kWritesNothing,
         {"TraceLevel: \"0\"", "trace level: 0, writes none of the levels 1 to 4",
          "why: TraceLevel \"0\" reads as 0", "mend: write TraceLevel=3"}},
        {"a word as the level",
         "[TraceSet]\nTraceLevel=four\n",
         true,
         kWritesNothing,
         {"TraceLevel: \"four\"", "why: TraceLevel \"four\" reads as 0"}},
        {"TracePath ending in a backslash",
         "[TraceSet]\nTracePath=Log\\\n",
         true,
         kWritesNothing,
         {"TracePath: \"Log\\\"", "why: TracePath \"Log\\\" ends in a separator",
          "mend: write TracePath=Log\\trace_0.txt"}},
        {"level 4",
         "[TraceSet]\nTraceLevel=4\n",
         true,
         kWrites,
         {"read (", "result: the host writes levels 1 to 4: CRIT ERRO WARN INFO"}},
        {"a bound of ten files, and UTF-8",
         "[TraceSet]\nTraceMaxFiles=10\nTraceEncoding=utf-8\n",
         true,
         kWrites,
         {"TraceMaxFiles: \"10\"", "TraceEncoding: \"utf-8\"",
          "trace files: at most 10 of a run kept; at each new file the run's older files are "
          "removed, an earlier run's never",
          std::string("encoding: UTF-8: tag, source file and text ") +
              (AnsiCodePage() != 0 ? "converted from the ANSI code page to UTF-8"
                                   : "taken as UTF-8")}},
        {"runs kept",
         "[TraceSet]\nTraceKeepRuns=1\n",
         true,
         kWrites,
         {"TraceKeepRuns: \"1\"",
          "trace files: none ever emptied (TraceKeepRuns=1): each start and switch creates the "
          "next free file of the trace file's sequence; every file kept"}},
        {"runs kept within a bound",
         "[TraceSet]\nTraceKeepRuns=1\nTraceMaxFiles=4\n",
         true,
         kWrites,
         {"trace files: none ever emptied (TraceKeepRuns=1)",
          "; at most 4 of the sequence kept, earlier runs' and other processes' included"}},
        {"no bound from a word, the host's bytes from another name of UTF-8",
         "[TraceSet]\nTraceMaxFiles=ten\nTraceEncoding=UTF8\n",
         true,
         kWrites,
         {"TraceMaxFiles: \"ten\"", "trace files: every file kept", "TraceEncoding: \"UTF8\"",
          "encoding: the host's bytes as they are"}},
    };
    for (const CheckCase& check : cases) {
        SCOPED_TRACE(check.name);
        fs::remove_all(HostFolder());
        if (check.runInfo != nullptr) WriteHostRunInfo(check.runInfo);
        if (check.logFolder) {
            fs::create_directories(LogFolder());
        } else {
            RemoveLogFolder();
        }
        ExpectCheck(check.exitStatus, check.fragments);
    }
}

// The mend of a missing folder is the command that creates the folder the
// library opens its file in.
TEST_F(CheckToolTest, MissingLogFolderIsMendedByCreatingIt)
{
    RemoveLogFolder();
    const std::string report = ExpectCheck(kWritesNothing, {});
    const std::size_t mend = report.find("mend: mkdir");
    ASSERT_NE(mend, std::string::npos) << report;
    const std::string command = report.substr(mend, report.find('\n', mend) - mend);
    ExpectHolds(command, LogFolderText());
}

// A RunInfo.ini over the size limit reads as a missing one, whatever it says.
TEST_F(CheckToolTest, RunInfoOverTheSizeLimitGivesTheDefaults)
{
    fs::create_directories(HostFolder());
    {
        std::ofstream file(HostFolder() / "RunInfo.ini", std::ios::binary);
        file << "[TraceSet]\nTraceLevel=0\n" << std::string((16u << 20) + 1, ';');
    }
    ExpectCheck(kWrites, {"over the limit of 16777216, read as missing: the defaults apply",
                          "TraceLevel: \"3\"", "result: the host writes levels 1 to 3"});
}

// A bare TracePath is relative to the folder the host starts in; the tool
// checks it in its own current folder, and creates nothing there.
TEST_F(CheckToolTest, BareTracePathIsCheckedInTheCurrentFolder)
{
    WriteHostRunInfo("[TraceSet]\nTracePath=plain.txt\n");
    const std::string report =
        ExpectCheck(kWrites, {"trace file: plain.txt\n",
                              "a name relative to the folder the host is "
                              "started in",
                              "  folder: . (exists, the file can be written)"});
    EXPECT_FALSE(fs::exists(fs::current_path() / "plain.txt"));
}

// The host's folder given where its executable belongs: the report is for an
// executable of that name in the folder above, and says so first.
TEST_F(CheckToolTest, FolderGivenForTheExecutableIsNamed)
{
    WriteHostRunInfo("[TraceSet]\nTraceLevel=4\n");
    std::string report;
    EXPECT_NE(RunCheckTool(HostFolder(), report), -1);
    ExpectHolds(report, "note: " + HostFolder().string() +
                            " is a folder, so this is for an executable of that name in the "
                            "folder above it; give the path of the host's executable file\n"
                            "RunInfo.ini: " +
                            (Scratch() / "RunInfo.ini").string() + "\n");
}

// A host and a user whose folders the ANSI code page cannot spell: the tool
// gets the host's path whole, reads its RunInfo.ini, and shows the long form
// of the short form that the library opens.
TEST_F(CheckToolTest, FolderNameTheCodePageCannotSpell)
{
    const std::string untestable = FolderNamesUntestableBecause();
    if (!untestable.empty()) GTEST_SKIP() << untestable;
    const fs::path folder = Scratch() / fs::u8path(u8"Łódź");
    if (!UseAppDataFolder(folder / "AppData")) GTEST_SKIP() << "the app-data folder is fixed";
    const fs::path host = folder / "app";
    fs::create_directories(host);
    std::ofstream(host / "RunInfo.ini", std::ios::binary) << "[TraceSet]\nTraceLevel=4\n";
    std::string report;
    EXPECT_EQ(RunCheckTool(host / "host.exe", report), kWrites) << report;
    ExpectHolds(report, u8"Łódź");
    ExpectHolds(report, "RunInfo.ini: ");
    ExpectHolds(report, "read (");
    ExpectHolds(report, "result: the host writes levels 1 to 4");
}

}  // namespace
