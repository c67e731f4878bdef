// preltatrace-check run on hosts that are set up in the ways that make a host
// write or stay silent: its exit status, what it says, and that it leaves the
// trace folder as it found it.
#include <algorithm>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "CheckToolRun.h"
#include "HostCopy.h"
#include "TraceTestSupport.h"

namespace {

constexpr int kWrites = 0;
constexpr int kWritesNothing = 1;
constexpr int kWrongCall = 2;

// Windows: file names are the same in any case, and executables of two
// machine types (32-bit and 64-bit) run side by side.
#ifdef _WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

// What a trace file holds before the tool runs, and must hold after.
const char kEarlierRecords[] = "[2024-01-01 00:00:00] CRIT OLD old.cpp(line 1):  earlier\n";

void ExpectHolds(const std::string& text, const std::string& fragment)
{
    EXPECT_NE(text.find(fragment), std::string::npos) << "no \"" << fragment << "\" in:\n" << text;
}

// The warning lines of a report, without their "  warning: ".
std::vector<std::string> WarningsOf(const std::string& report)
{
    const std::string start = "  warning: ";
    std::vector<std::string> warnings;
    for (std::size_t at = 0; at < report.size();) {
        const std::size_t end = report.find('\n', at);
        const std::string line = report.substr(at, end - at);
        if (line.compare(0, start.size(), start) == 0)
            warnings.push_back(line.substr(start.size()));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return warnings;
}

// Whether a warning is the one expected: the same text, or, for an expected
// text that ends in "...", the same text up to there.
bool IsWarning(const std::string& warning, const std::string& expected)
{
    const std::string dots = "...";
    if (expected.size() > dots.size() &&
        expected.compare(expected.size() - dots.size(), dots.size(), dots) == 0) {
        return warning.compare(0, expected.size() - dots.size(), expected, 0,
                               expected.size() - dots.size()) == 0;
    }
    return warning == expected;
}

void ExpectWarnings(const std::string& report, const std::vector<std::string>& expected)
{
    const std::vector<std::string> warnings = WarningsOf(report);
    bool same = warnings.size() == expected.size();
    for (std::size_t i = 0; same && i < warnings.size(); ++i) {
        same = IsWarning(warnings[i], expected[i]);
    }
    EXPECT_TRUE(same) << "warnings expected:\n"
                      << ::testing::PrintToString(expected) << "\nin:\n"
                      << report;
}

// The names of a folder's entries and the bytes of its files.
std::vector<std::string> FolderState(const fs::path& folder)
{
    std::vector<std::string> state;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        state.push_back(entry.path().filename().string() + ": " + ReadFileBytes(entry.path()));
    }
    std::sort(state.begin(), state.end());
    return state;
}

// A file that starts as a Windows executable for the given machine type does.
void WriteExecutableHeader(const fs::path& file, unsigned machine)
{
    std::string bytes(0x40, '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    bytes[0x3C] = 0x40;  // the file header follows the DOS header
    bytes += std::string("PE\0\0", 4);
    bytes += static_cast<char>(machine & 0xFF);
    bytes += static_cast<char>(machine >> 8);
    bytes += std::string(64, '\0');
    std::ofstream(file, std::ios::binary) << bytes;
}

class CheckToolTest : public TraceTest
{
protected:
    fs::path HostFolder() const { return Scratch() / "app"; }
    fs::path HostExecutable() const { return HostFolder() / "host.exe"; }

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
        if (!fs::exists(HostExecutable())) std::ofstream(HostExecutable(), std::ios::binary);
        const std::vector<std::string> hostFolder = FolderState(HostFolder());
        const bool logFolder = fs::exists(LogFolder());
        if (logFolder)
            std::ofstream(LogFolder() / "trace_0.txt", std::ios::binary) << kEarlierRecords;
        std::string report;
        EXPECT_EQ(RunCheckTool(HostExecutable(), report), exitStatus) << report;
        for (const std::string& fragment : fragments) ExpectHolds(report, fragment);
        EXPECT_EQ(FolderState(HostFolder()), hostFolder);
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
          "; read at start-up only (no TraceReload=1)", "(exists, the file can be written)",
          "result: the host writes levels 1 to 3",
          "TraceMaxFiles: no bound (default: no RunInfo.ini)", "trace files: every file kept",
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
         {"TraceLevel: \"0\" (line 2)", "trace level: 0, writes none of the levels 1 to 4",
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
        {"TraceReload=1",
         "[TraceSet]\nTraceReload=1\n",
         true,
         kWrites,
         {"TraceReload: \"1\"", "; followed in RunInfo.ini while the host runs (TraceReload=1)"}},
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

// The sample record line has the stamp of the form in use, by TraceTime.
TEST_F(CheckToolTest, SampleLineOfTheTimeStampInUse)
{
    const std::regex toTheSecond(
        "\ntime stamps: local time to the second \\(not TraceTime=ms\\): "
        "\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\] WARN CORE worker\\(line 42\\):  "
        "queue empty\n");
    const std::regex toTheMillisecond(
        "\ntime stamps: to the millisecond, with the offset from UTC: "
        "\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}[+-]\\d\\d:\\d\\d\\] WARN CORE "
        "worker\\(line 42\\):  queue empty\n");
    const struct {
        const char* runInfo;
        bool milliseconds;
    } cases[] = {
        {nullptr, false},
        {"[TraceSet]\nTraceTime=ms\n", true},
        {"[TraceSet]\nTraceTime=Ms\n", true},
        {"[TraceSet]\nTraceTime=msec\n", false},
    };
    fs::create_directories(LogFolder());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.runInfo != nullptr ? c.runInfo : "no RunInfo.ini");
        fs::remove(HostFolder() / "RunInfo.ini");
        if (c.runInfo != nullptr) WriteHostRunInfo(c.runInfo);
        const std::string report = ExpectCheck(kWrites, {});
        EXPECT_TRUE(std::regex_search(report, c.milliseconds ? toTheMillisecond : toTheSecond))
            << report;
    }
}

// The mend of a missing folder is the command that creates the folder the
// library opens its file in.
// --set-level writes TraceLevel as the profile functions write a key, adds
// TraceReload=1 when the section has none, and changes nothing else; the
// library's own reader (through the tool's report) and, on Windows, the
// system's read the new value back.
TEST_F(CheckToolTest, SetLevelChangesTheLevelAndNothingElse)
{
    const struct {
        const char* name;
        const char* before;  // null: no file
        const char* level;
        int exitStatus;
        const char* after;
        std::vector<std::string> fragments;
    } kCases[] = {
        {"no file",
         nullptr,
         "4",
         0,
         "[TraceSet]\r\nTraceLevel=4\r\nTraceReload=1\r\n",
         {"  created\n", "TraceLevel=4 written (was absent)", "TraceReload=1 added"}},
        {"other sections and keys",
         "[Other]\nTraceLevel=9\nx=1\n[ traceset ]\nTracePath=Log\\run_0.txt\n tracelevel = 2 "
         "\nTraceReload=1\n\n[Last]\ny=2",
         "4",
         0,
         "[Other]\nTraceLevel=9\nx=1\n[ traceset ]\nTracePath=Log\\run_0.txt\ntracelevel=4\n"
         "TraceReload=1\n\n[Last]\ny=2",
         {"TraceLevel=4 written (was \"2\")", "a running host follows the new level"}},
        {"a byte order mark, no TraceLevel, TraceReload=0",
         "\xEF\xBB\xBF[TraceSet]\r\nTraceReload=0\r\nTracePath=Log\\run_0.txt\r\n\r\n",
         "-1",
         0,
         "\xEF\xBB\xBF[TraceSet]\r\nTraceReload=0\r\nTracePath=Log\\run_0.txt\r\nTraceLevel=-"
         "1\r\n\r\n",
         {"TraceLevel=-1 written (was absent)", "TraceReload is \"0\", not 1"}},
        {"no section, no last line end",
         "[Other]\nx=1",
         "1",
         0,
         "[Other]\nx=1\n[TraceSet]\nTraceLevel=1\nTraceReload=1\n",
         {"TraceLevel=1 written (was absent)"}},
        {"a level that is not a number",
         "[TraceSet]\nTraceLevel=2\n",
         "four",
         2,
         "[TraceSet]\nTraceLevel=2\n",
         {}},
    };
    const fs::path runInfo = HostFolder() / "RunInfo.ini";
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(HostFolder());
        fs::create_directories(HostFolder());
        std::ofstream(HostExecutable(), std::ios::binary);
        if (c.before != nullptr) WriteHostRunInfo(c.before);
        const CheckToolRun run = RunCheckToolWith({"--set-level", c.level, HostExecutable()});
        EXPECT_EQ(run.exitStatus, c.exitStatus) << run.output << run.errors;
        for (const std::string& fragment : c.fragments) ExpectHolds(run.output, fragment);
        EXPECT_EQ(ReadFileBytes(runInfo), c.after);
        if (c.exitStatus != 0) continue;

        std::string output;
        RunCheckTool(HostExecutable(), output);
        ExpectHolds(output, std::string("[TraceSet] TraceLevel: \"") + c.level + "\"");
        std::string value;
        if (SystemProfileValue(runInfo, "TraceSet", "TraceLevel", value)) {
            EXPECT_EQ(value, c.level);
        }
    }
}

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
                          "TraceLevel: 3 (default: RunInfo.ini not read)",
                          "result: the host writes levels 1 to 3"});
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

struct CallCase {
    const char* name;
    std::vector<fs::path> arguments;
    int exitStatus;
    const char* output;  // a regular expression the whole output matches
    const char* errors;  // the same for the standard error
};

// Calls that ask for something other than a report, and wrong calls: each
// wrong call exits 2 with one line on the standard error and nothing on the
// standard output. A folder given for the executable is a wrong call, not a
// report on an executable of that name.
TEST_F(CheckToolTest, OptionsAndWrongCalls)
{
    WriteHostRunInfo("[TraceSet]\nTraceLevel=4\n");
    const std::string missing = (HostFolder() / "hots.exe").string();
    const std::string folder = HostFolder().string();
    const std::vector<CallCase> cases = {
        {"--help",
         {"--help"},
         kWrites,
         "usage: preltatrace-check PATH_OF_THE_HOST_EXECUTABLE\n(.*\n)+",
         ""},
        {"--version", {"--version"}, kWrites, "preltatrace-check [0-9]+[.][0-9]+[.][0-9]+\n", ""},
        {"an unknown option",
         {"-x"},
         kWrongCall,
         "",
         "preltatrace-check: unknown option -x [(]see --help[)]\n"},
        {"an option with an argument too many",
         {"--version", "1"},
         kWrongCall,
         "",
         "preltatrace-check: --version takes 0 arguments [(]see --help[)]\n"},
        {"a path that does not exist",
         {missing},
         kWrongCall,
         "",
         "preltatrace-check: .*hots[.]exe does not exist: give the path of the host's "
         "executable\n"},
        {"a folder",
         {folder},
         kWrongCall,
         "",
         "preltatrace-check: .*app is a folder: give the path of the host's executable file in "
         "it\n"},
        {"no argument", {}, kWrongCall, "", "usage: preltatrace-check (.*\n)+"},
        {"two paths", {folder, folder}, kWrongCall, "", "usage: preltatrace-check (.*\n)+"},
    };
    for (const CallCase& call : cases) {
        SCOPED_TRACE(call.name);
        const CheckToolRun run = RunCheckToolWith(call.arguments);
        EXPECT_EQ(run.exitStatus, call.exitStatus);
        EXPECT_TRUE(std::regex_match(run.output, std::regex(call.output))) << run.output;
        EXPECT_TRUE(std::regex_match(run.errors, std::regex(call.errors))) << run.errors;
    }
    EXPECT_FALSE(fs::exists(missing));
}

struct MistakeCase {
    const char* name;
    const char* fileName;  // the name RunInfo.ini is written under
    const char* text;
    int exitStatus;
    std::vector<std::string> warnings;
    std::vector<std::string> fragments;
};

// RunInfo.ini files with the mistakes people make, and files without any:
// the warnings, each the one line it should be, in the file's order; each
// value shown with the line it was read from, or as a default with why; the
// exit status, which warnings leave as the settings make it.
TEST_F(CheckToolTest, MistakesInRunInfoAreWarnedOf)
{
    const std::vector<MistakeCase> cases = {
        {"a clean file with LF",
         "RunInfo.ini",
         "[TraceSet]\nTraceLevel=4\nTracePath=Log\\trace_0.txt\n",
         kWrites,
         {},
         {"TraceLevel: \"4\" (line 2)\n", "TracePath: \"Log\\trace_0.txt\" (line 3)\n",
          "TraceMaxFiles: no bound (default: no TraceMaxFiles key)\n"}},
        {"a clean file with CR LF and a comment line",
         "RunInfo.ini",
         "[TraceSet]\r\n; the level\r\nTraceLevel=4\r\n\r\nTraceMaxFiles=2\r\n",
         kWrites,
         {},
         {"TraceLevel: \"4\" (line 3)\n", "TraceMaxFiles: \"2\" (line 5)\n"}},
        {"a byte order mark",
         "RunInfo.ini",
         "\xEF\xBB\xBF[TraceSet]\nTraceLevel=4\n",
         kWrites,
         {"line 1: the file starts with a UTF-8 byte order mark, behind which Windows does not "
          "see the section of line 1; save it without one"},
         {"TraceLevel: \"4\" (line 2)\n"}},
        {"a mistyped key",
         "RunInfo.ini",
         "[TraceSet]\nTraceLvl=4\nTraceLevel=0\n",
         kWritesNothing,
         {"line 2: TraceLvl is not a key of [TraceSet], so it is not read; did you mean "
          "TraceLevel?"},
         {"TraceLevel: \"0\" (line 3)\n"}},
        {"a key like none",
         "RunInfo.ini",
         "[TraceSet]\nLogFile=x\n",
         kWrites,
         {"line 2: LogFile is not a key of [TraceSet], so it is not read; the keys are "
          "TraceLevel, TracePath, ..."},
         {"TraceLevel: 3 (default: no TraceLevel key)\n"}},
        {"a mistyped section",
         "RunInfo.ini",
         "[Other]\n[TraceSett]\nTraceLevel=4\n",
         kWrites,
         {"line 2: [TraceSett] is not [TraceSet], so none of its keys is read; did you mean "
          "[TraceSet]?"},
         {"TraceLevel: 3 (default: no [TraceSet] section)\n",
          "TracePath: Log\\trace_0.txt (default: no [TraceSet] section)\n"}},
        {"the section and key in other cases, keys elsewhere",
         "RunInfo.ini",
         "[Trace]\nTraceLvl=1\n[traceset]\ntracelevel=4\n[Trace Set]\n",
         kWrites,
         {},
         {"TraceLevel: \"4\" (line 4)\n"}},
        {"a comment after a path",
         "RunInfo.ini",
         "[TraceSet]\nTracePath=Log\\trace_0.txt ; default\n",
         kWrites,
         {"line 2: TracePath \"Log\\trace_0.txt ; default\": a value has no comments, so \";\" "
          "and what follows are part of it: the file is named \"trace_0.txt ; default\""},
         {"trace_0.txt ; default\n"}},
        {"a comment after a level, and the level again",
         "RunInfo.ini",
         "[TraceSet]\nTraceLevel=4\t# all four\nTraceLevel=2 # only the first is read\n",
         kWrites,
         {"line 2: TraceLevel \"4\t# all four\": a value has no comments, so \"#\" and what "
          "follows are part of it: it reads as level 4"},
         {"trace level: 4,"}},
        {"a ; and # without white space before them",
         "RunInfo.ini",
         "[TraceSet]\nTracePath=Log\\a;b#c.txt\n",
         kWrites,
         {},
         {"a;b#c.txt\n"}},
        {"white space in the file name",
         "RunInfo.ini",
         "[TraceSet]\nTracePath=Log\\my trace.txt\n",
         kWrites,
         {"line 2: TracePath \"Log\\my trace.txt\": the file name \"my trace.txt\" holds white "
          "space, which stays part of it"},
         {}},
        {"white space in the folder only, which is dropped",
         "RunInfo.ini",
         "[TraceSet]\nTracePath=My Logs\\trace.txt\n",
         kWrites,
         {},
         {}},
        {"values that opt-in keys do not accept",
         "RunInfo.ini",
         "[TraceSet]\nTraceEncoding=utf8\nTraceMaxFiles=ten\nTraceKeepRuns=yes\n",
         kWrites,
         {"line 2: TraceEncoding \"utf8\" is not a value TraceEncoding accepts, so it acts as no "
          "TraceEncoding key: the host's bytes",
          "line 3: TraceMaxFiles \"ten\" is not a value TraceMaxFiles accepts, so it acts as no "
          "TraceMaxFiles key: no bound",
          "line 4: TraceKeepRuns \"yes\" is not a value TraceKeepRuns accepts, so it acts as no "
          "TraceKeepRuns key: ..."},
         {"encoding: the host's bytes", "trace files: every file kept"}},
        {"values that opt-in keys accept",
         "RunInfo.ini",
         "[TraceSet]\nTraceEncoding=utf-8\nTraceMaxFiles=10\nTraceKeepRuns=0\nTraceTime=\n",
         kWrites,
         {},
         {"TraceTime: \"\" (line 5)\n"}},
        {"a line without =",
         "RunInfo.ini",
         "[TraceSet]\nTraceLevel 4\n",
         kWrites,
         {"line 2: \"TraceLevel 4\" has no \"=\", so it is not read"},
         {"TraceLevel: 3 (default: no TraceLevel key)\n"}},
        {"RunInfo.ini named in other case",
         "runinfo.ini",
         "[TraceSet]\nTraceLevel=4\n",
         kWrites,
         kWindows ? std::vector<std::string>{}
                  : std::vector<std::string>{"runinfo.ini in that folder is not read: the "
                                             "name must be RunInfo.ini, in that case"},
         {kWindows ? "TraceLevel: \"4\" (line 2)\n" : "TraceLevel: 3 (default: no RunInfo.ini)\n"}},
    };
    fs::create_directories(LogFolder());
    for (const MistakeCase& mistake : cases) {
        SCOPED_TRACE(mistake.name);
        fs::remove_all(HostFolder());
        fs::create_directories(HostFolder());
        std::ofstream(HostFolder() / mistake.fileName, std::ios::binary) << mistake.text;
        const std::string report = ExpectCheck(mistake.exitStatus, mistake.fragments);
        ExpectWarnings(report, mistake.warnings);
        EXPECT_EQ(ReadFileBytes(HostFolder() / mistake.fileName), mistake.text);
    }
}

// A host whose executable is of another machine type than the library's
// DLL (a 32-bit host beside the 64-bit DLL) cannot load it, so it writes
// nothing; one of the same type can. Where there is no such split (Linux),
// the type is not looked at.
TEST_F(CheckToolTest, HostOfAnotherMachineTypeCannotLoadTheLibrary)
{
    const unsigned x86 = 0x14C;
    const unsigned x64 = 0x8664;
    const bool wide = sizeof(void*) == 8;
    const unsigned own = wide ? x64 : x86;
    const unsigned other = wide ? x86 : x64;
    const std::string otherName = wide ? "32-bit (x86)" : "64-bit (x64)";
    const std::string ownName = wide ? "64-bit (x64)" : "32-bit (x86)";
    fs::create_directories(LogFolder());
    fs::create_directories(HostFolder());
    WriteExecutableHeader(HostExecutable(), own);
    ExpectCheck(kWrites, {"result: the host writes levels 1 to 3"});
    WriteExecutableHeader(HostExecutable(), other);
    if (!kWindows) {
        ExpectCheck(kWrites, {"result: the host writes levels 1 to 3"});
        return;
    }
    ExpectCheck(kWritesNothing,
                {"result: nothing of levels 1 to 4 is written\n  why: the executable is " +
                 otherName + ", the PreltaTrace.dll of this tool " + ownName +
                 ": the host cannot load it\n  mend: give the host the PreltaTrace.dll built "
                 "for " +
                 otherName + " programs"});
}

// A Log folder the host's user may not add a file to: the mend names the
// folder, as the trace file is not there yet.
TEST_F(CheckToolTest, ReadOnlyLogFolderIsNamedInTheMend)
{
    fs::create_directories(LogFolder());
    fs::create_directories(HostFolder());
    std::ofstream(HostExecutable(), std::ios::binary);
    fs::permissions(LogFolder(), static_cast<fs::perms>(0555));
    const CheckToolRun run = RunCheckToolWithoutWriteAccess({HostExecutable()});
    fs::permissions(LogFolder(), fs::perms::owner_all, fs::perm_options::add);
    if (run.exitStatus == -1 || run.exitStatus == kWrites) {
        GTEST_SKIP() << "no user here lacks write access to " << LogFolder();
    }
    EXPECT_EQ(run.exitStatus, kWritesNothing) << run.output << run.errors;
    ExpectHolds(run.output,
                "  mend: let the host's user create files in the folder " + LogFolderText() + "\n");
    EXPECT_TRUE(fs::is_empty(LogFolder()));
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
    std::ofstream(host / "host.exe", std::ios::binary);
    std::string report;
    EXPECT_EQ(RunCheckTool(host / "host.exe", report), kWrites) << report;
    ExpectHolds(report, u8"Łódź");
    ExpectHolds(report, "RunInfo.ini: ");
    ExpectHolds(report, "read (");
    ExpectHolds(report, "result: the host writes levels 1 to 4");
}

}  // namespace
