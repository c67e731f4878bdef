#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "PreltaTrace.h"

namespace fs = std::filesystem;

// Reads the lock's private state, which the host's copy of the class layout
// shows (the lock's functions are the library's own, not exported).
struct CTraceMutexTestAccess {
    static bool IsCreated(const CTraceMutex& mutex) { return mutex._handle != nullptr; }
};

// Reaches the trace object's private parts that the public interface cannot.
struct CPreltaTraceTestAccess {
    static int RecordCount(CPreltaTrace& trace) { return trace._recordCount.load(); }
    // The published object, without creating one as instance() would.
    static CPreltaTrace* Published() { return CPreltaTrace::_instance.load(); }
    // Whether the object made its lock.
    static bool HasLock(CPreltaTrace& trace);
};

// Each test gets a fresh application-data folder holding the trace folder's
// Log folder, no RunInfo.ini beside the test executable, and a scratch
// current folder. The trace object is destroyed after each test.
class TraceTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    CPreltaTrace* Start() { return CPreltaTrace::instance("test"); }
    void WriteRunInfo(const std::string& text);
    // A RunInfo.ini of some MiB whose [TraceSet] section, holding settings,
    // comes last, so that reading it keeps start-up busy for a while.
    void WriteLargeRunInfo(const std::string& settings);
    static fs::path RunInfoPath();
    void RemoveLogFolder();
    // Moves the application-data folder, with a trace folder and Log folder,
    // to folder; false where the platform does not allow it.
    bool UseAppDataFolder(const fs::path& folder);
    // Makes the trace folder and Log folder, empty, in the application-data
    // folder the system gives; false where that folder is not the tests' own
    // (on Linux it is the user's: the tests move it to their scratch folder).
    bool UseSystemAppDataFolder();

    fs::path LogFolder() const { return _traceFolder / "Log"; }
    // A path as the library builds it inside the Log folder.
    std::string LogPath(const std::string& fileName) const;
    fs::path Scratch() const { return _scratch; }

    // Traces count records at level 1, numbered from first.
    static void TraceNumbered(CPreltaTrace* trace, int first, int count);

    static std::vector<std::string> ReadLines(const fs::path& file);
    // The record line's end as written on this platform: "\r\n" on Windows.
    static std::string LineEnd();
    // bytes as a text-mode stream writes them: each "\n" becomes LineEnd().
    static std::string InTextMode(const std::string& bytes);

private:
    fs::path _scratch;
    fs::path _traceFolder;
    fs::path _previousFolder;
};

// What every record line starts with: "[YYYY-MM-DD hh:mm:ss]", then a space.
constexpr std::size_t kTimestampLength = 21;
// Whether text starts with a time stamp of that form, digits where it has them.
bool StartsWithTimestamp(const std::string& text);
// The time stamp the library writes for a second of local time.
std::string LocalTimestamp(std::time_t time);
// A record line from its level name on: "WARN CORE worker(line 42):  text".
std::string WithoutTimestamp(const std::string& line);
// The level field the library writes: CRIT, ERRO, WARN, INFO for 1 to 4, the
// number for any other level.
std::string LevelName(int level);

// The default trace file name of that number: trace_<number in hexadecimal>.txt.
std::string TraceName(unsigned number);
// The bytes of a file; empty when it cannot be read.
std::string ReadFileBytes(const fs::path& file);

// What differs between the platforms, in TraceTestPosix.cpp and
// TraceTestWin32.cpp.

// Runs body in a child process whose user has no application-data folder
// (no XDG_DATA_HOME, no HOME, no password-database entry) and returns its
// result, or -1 where such a process cannot be made. With a root folder the
// child sees that folder as the file system's root (and finds no RunInfo.ini).
int RunWithoutAppDataFolder(int (*body)(), const fs::path& root = fs::path());

// Whether "/" separates path components for the library ("\\" always does).
bool SlashSeparates();

// The folder of the running executable, where the library looks for RunInfo.ini.
fs::path ExecutableFolder();

// The folder the trace library was loaded from.
fs::path LibraryFolder();

// Points the library's application-data lookup at folder; false where the
// system fixes that folder. RestoreAppDataFolder undoes it where it matters.
bool RedirectAppDataFolder(const fs::path& folder);
void RestoreAppDataFolder();

// The application-data folder as the library asks the system for it; false
// when the tests may not write there (it is a real user's).
bool SystemAppDataFolder(fs::path& folder);

int ProcessId();

// The write system calls this process has made so far, or -1 where the
// system does not count them.
long long SystemWritesSoFar();
// The processors this process may run on (its affinity, which taskset sets).
int ProcessorsOfThisProcess();
// The threads of the whole system that run or wait for a processor now, the
// caller's among them; -1 when the system does not say.
int RunnableThreadsOfTheSystem();
// The threads this process has now; -1 when the system does not say.
int ThreadCount();
std::tm LocalTimeOf(std::time_t time);

// The ANSI code page that narrow text is in on Windows (GetACP); 0 on POSIX,
// where narrow text is taken as UTF-8.
unsigned AnsiCodePage();

// Whether a file that a reader holds open (FileFollower) cannot be removed
// meanwhile: true on Windows, whose readers do not share deletion.
bool HeldFilesResistRemoval();

// A copy of this test program as a process of its own, running one of its
// disabled tests (such as "Suite.DISABLED_Name"), which a normal run skips.
// It inherits the environment and the current folder; its output is not
// shown. The destructor ends a process that is still running.
class TestProcess
{
public:
    explicit TestProcess(const std::string& test);
    ~TestProcess();
    TestProcess(const TestProcess&) = delete;
    TestProcess& operator=(const TestProcess&) = delete;

    bool IsStarted() const;
    // The exit code; -1 when the process had to be ended after limitSeconds
    // (it hung) or did not start.
    int Wait(int limitSeconds);

private:
    std::intptr_t _process;
};

// Reads a file through the system's own calls while others write it, sharing
// it for reading and writing as a log viewer or shipper does.
class FileFollower
{
public:
    explicit FileFollower(const fs::path& file);
    ~FileFollower();
    FileFollower(const FileFollower&) = delete;
    FileFollower& operator=(const FileFollower&) = delete;

    bool IsOpen() const;
    // Everything written since the last call.
    std::string ReadNew();

private:
    std::intptr_t _handle;
};

inline bool CPreltaTraceTestAccess::HasLock(CPreltaTrace& trace)
{
    return CTraceMutexTestAccess::IsCreated(trace._fileLock);
}
