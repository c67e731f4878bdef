// Plugins that trace while Windows loads and unloads them, under the loader
// lock, beside a host thread that traces: no run may hang. Each case runs the
// plugin host (PluginHostWin32.cpp) as a process of its own, so that every
// call the library makes is the first of its process again.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "PluginHost.h"
#include "ProcessStartWin32.h"
#include "TraceTestSupport.h"

namespace {

// Longer than the host's watchdog: only a host that cannot even be ended
// waits this long.
constexpr DWORD kHostLimitMilliseconds = kWatchdogMilliseconds + 20000;

class PluginLoadTest : public TraceTest
{
protected:
    // The plugin host's exit code, or -1 when it could not be started or had
    // to be ended from here.
    static int RunHost(const std::string& plugin, const std::string& order, int delayMicroseconds)
    {
        std::string commandLine = "\"" + (ExecutableFolder() / "plugin_host.exe").string() + "\" " +
                                  plugin + " " + order + " " + std::to_string(delayMicroseconds);
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        if (!StartedAfterRetries([&] {
                return CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                                      nullptr, &startup, &process) != FALSE;
            })) {
            return -1;
        }
        CloseHandle(process.hThread);
        DWORD exitCode = static_cast<DWORD>(-1);
        if (WaitForSingleObject(process.hProcess, kHostLimitMilliseconds) != WAIT_OBJECT_0) {
            TerminateProcess(process.hProcess, exitCode);
            WaitForSingleObject(process.hProcess, INFINITE);
        } else if (!GetExitCodeProcess(process.hProcess, &exitCode)) {
            exitCode = static_cast<DWORD>(-1);
        }
        CloseHandle(process.hProcess);
        return static_cast<int>(exitCode);
    }

    static std::size_t CountTagged(const std::vector<std::string>& lines, const std::string& tag)
    {
        const std::string field = " " + tag + " ";
        return static_cast<std::size_t>(std::count_if(
            lines.begin(), lines.end(),
            [&field](const std::string& line) { return line.find(field) != std::string::npos; }));
    }
};

// The plugin traces as it is loaded and unloaded, the host's thread traces
// meanwhile: in the documented order (the host's main thread makes the first
// instance call) and in the race of first calls, with the LoadLibrary
// started at several delays after the thread.
TEST_F(PluginLoadTest, PluginsTraceWhileLoadedBesideATracingThread)
{
    const char* const plugins[] = {"dllmain_plugin.dll", "constructor_plugin.dll"};
    const char* const orders[] = {"host-first", "race"};
    const int delays[] = {0, 1000, 2000, 5000};
    const fs::path traceFile = LogPath("trace_0.txt");
    for (const char* plugin : plugins) {
        for (const char* order : orders) {
            for (const int delay : delays) {
                SCOPED_TRACE(std::string(plugin) + ", " + order + ", " + std::to_string(delay) +
                             " us");
                fs::remove(traceFile);
                const int exitCode = RunHost(plugin, order, delay);
                ASSERT_NE(exitCode, kHostHung) << "the host hung";
                ASSERT_EQ(exitCode, kHostDone);
                const std::vector<std::string> lines = ReadLines(traceFile);
                EXPECT_EQ(CountTagged(lines, kThreadTag), static_cast<std::size_t>(kThreadRecords));
                EXPECT_EQ(CountTagged(lines, kPluginTag), 2u);  // loaded and unloaded
                EXPECT_EQ(lines.size(), kThreadRecords + 2u);
            }
        }
    }
}

// While a plugin's DllMain keeps the loader lock, another thread's records
// and its file switch all return: nothing they call under the object's lock
// waits for the loader lock. The thread's first record is the process's first
// after start-up, so its time stamp is too; stamped to the second, and to the
// millisecond with the offset (TraceTime=ms), whose clock and local time come
// from other calls.
TEST_F(PluginLoadTest, RecordsAndASwitchWhileAPluginHoldsTheLoaderLock)
{
    const struct {
        const char* runInfo;
        std::size_t stampLength;  // with the space after it
    } cases[] = {{nullptr, 22}, {"[TraceSet]\nTraceTime=ms\n", 32}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.runInfo != nullptr ? c.runInfo : "no RunInfo.ini");
        if (c.runInfo != nullptr) WriteRunInfo(c.runInfo);
        fs::remove(LogPath("trace_0.txt"));
        fs::remove(LogPath("trace_1.txt"));
        const int exitCode = RunHost("loader_lock_holder.dll", "held", 0);
        ASSERT_NE(exitCode, kHostHung) << "the host hung";
        EXPECT_EQ(exitCode, kHostDone) << "a trace call waited for the loader lock";
        const std::vector<std::string> first = ReadLines(LogPath("trace_0.txt"));
        EXPECT_EQ(first.size(), static_cast<std::size_t>(CPreltaTrace::FILE_MAX_RECORD_COUNT));
        EXPECT_EQ(ReadLines(LogPath("trace_1.txt")).size(),
                  static_cast<std::size_t>(kThreadRecordsPastASwitch -
                                           CPreltaTrace::FILE_MAX_RECORD_COUNT));
        ASSERT_FALSE(first.empty());
        EXPECT_EQ(first[0].find("] "), c.stampLength - 2) << first[0];
    }
}

// The same with the keys whose calls the plain case never makes: the switch
// lists the folder, creates the next file exclusively and removes the oldest
// (TraceKeepRuns, TraceMaxFiles), and the look at RunInfo.ini reads the level
// the thread wrote there (TraceReload): none waits for the loader lock.
TEST_F(PluginLoadTest, KeysThatListReadAndRemoveFilesWhileAPluginHoldsTheLoaderLock)
{
    for (const fs::directory_entry& entry : fs::directory_iterator(LogFolder())) {
        fs::remove(entry.path());
    }
    WriteRunInfo("[TraceSet]\nTraceLevel=3\nTraceReload=1\nTraceKeepRuns=1\nTraceMaxFiles=1\n");
    const int exitCode = RunHost("loader_lock_holder.dll", "held-reload", 0);
    ASSERT_NE(exitCode, kHostHung) << "the host hung";
    EXPECT_EQ(exitCode, kHostDone) << "a trace call waited for the loader lock, or the level "
                                      "written was not followed";
    EXPECT_FALSE(fs::exists(LogPath("trace_0.txt"))) << "the bound removed no file";
    const std::vector<std::string> second = ReadLines(LogPath("trace_1.txt"));
    EXPECT_GE(second.size(), static_cast<std::size_t>(kThreadRecordsPastASwitch -
                                                      CPreltaTrace::FILE_MAX_RECORD_COUNT));
}

}  // namespace
