// A host that loads a plugin DLL while a second thread of it traces; the
// plugin traces while Windows loads and unloads it, under the loader lock.
//   plugin_host PLUGIN ORDER DELAY
// PLUGIN  the plugin's file name, beside the host.
// ORDER   host-first: the main thread makes the first instance call and then
//                     starts the thread, as the threading rules ask;
//         race:       the thread makes the first instance call, racing with
//                     the plugin's;
//         held:       host-first, and the thread traces only while the
//                     plugin's DllMain keeps the loader lock, past a file
//                     switch (LoaderLockHolderWin32.cpp);
//         held-reload: the same, then the thread rewrites RunInfo.ini
//                     beside the host with TraceLevel=4 and traces until the
//                     level follows (TraceReload=1), still under the hold.
// DELAY   microseconds between the thread's start and the LoadLibrary.
// Exits with one of the codes of PluginHost.h; a watchdog ends a host that
// hangs.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "PluginHost.h"
#include "PreltaTrace.h"

namespace {

enum class Order { kHostFirst, kRace, kHeld, kHeldReload };

struct Run {
    Order order;
    HANDLE started;  // set by the thread once it runs
    HANDLE holding;  // set by the loader-lock holder's DllMain
    HANDLE traced;   // set by the thread when it has traced, in the held case
    std::string runInfo;         // in the held-reload case, the file to rewrite
    bool levelFollowed = false;  // and whether the object followed it
};

bool ParseOrder(const char* text, Order& order)
{
    const struct {
        const char* name;
        Order order;
    } orders[] = {
        {"host-first", Order::kHostFirst},
        {"race", Order::kRace},
        {"held", Order::kHeld},
        {"held-reload", Order::kHeldReload}};
    for (const auto& candidate : orders) {
        if (std::strcmp(text, candidate.name) == 0) {
            order = candidate.order;
            return true;
        }
    }
    return false;
}

// Ends the process once its time is up, without the DLL detach calls of a
// normal exit, which would wait for the loader lock too.
DWORD WINAPI Watchdog(LPVOID running)
{
    SetEvent(static_cast<HANDLE>(running));
    Sleep(kWatchdogMilliseconds);
    TerminateProcess(GetCurrentProcess(), kHostHung);
    return 0;
}

// A thread that is running once this returns: a new thread first waits for
// the loader lock, which the main thread is about to take.
HANDLE StartRunningThread(LPTHREAD_START_ROUTINE body, void* argument, HANDLE running)
{
    const HANDLE thread = CreateThread(nullptr, 0, body, argument, 0, nullptr);
    if (thread != nullptr) WaitForSingleObject(running, INFINITE);
    return thread;
}

void TraceRecords(int count)
{
    for (int i = 0; i < count; ++i) {
        CPreltaTrace::instance("thread")->Traceout(3, kThreadTag, __FILE__, __LINE__,
                                                   "record " + std::to_string(i));
    }
}

// Replaces "TraceLevel=3" in the file by "TraceLevel=4", with the file
// calls alone: the profile functions may wait for the loader lock.
bool RaiseLevelIn(const std::string& path)
{
    char content[4096];
    DWORD size = 0;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool read = ReadFile(file, content, sizeof content, &size, nullptr) != FALSE;
    CloseHandle(file);
    std::string text(content, read ? size : 0);
    const std::size_t at = text.find("TraceLevel=3");
    if (at == std::string::npos) return false;
    text[at + std::strlen("TraceLevel=")] = '4';
    file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool done =
        WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
        written == text.size();
    CloseHandle(file);
    return done;
}

// The RunInfo.ini beside the host, named before the plugin is loaded:
// GetModuleFileName waits for the loader lock.
std::string RunInfoBesideHost()
{
    char program[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, program, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return std::string();
    const std::string path(program, length);
    return path.substr(0, path.find_last_of('\\') + 1) + "RunInfo.ini";
}

// Rewrites RunInfo.ini with TraceLevel=4, keeping its other lines, and traces
// until the object follows, for at most kFollowMilliseconds.
bool FollowsRaisedLevel(const std::string& runInfo)
{
    if (!RaiseLevelIn(runInfo)) return false;
    const ULONGLONG end = GetTickCount64() + kFollowMilliseconds;
    while (GetTickCount64() < end) {
        if (CPreltaTrace::instance("thread")->GetTraceLevel() == 4) return true;
        TraceRecords(1);
        Sleep(20);
    }
    return false;
}

DWORD WINAPI TracingThread(LPVOID argument)
{
    Run& run = *static_cast<Run*>(argument);
    SetEvent(run.started);
    if (run.order == Order::kHeld || run.order == Order::kHeldReload) {
        WaitForSingleObject(run.holding, INFINITE);
        TraceRecords(kThreadRecordsPastASwitch);
        if (run.order == Order::kHeldReload) run.levelFollowed = FollowsRaisedLevel(run.runInfo);
        SetEvent(run.traced);
    } else {
        TraceRecords(kThreadRecords);
    }
    return 0;
}

void WaitMicroseconds(long long microseconds)
{
    LARGE_INTEGER frequency, start, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    const long long ticks = microseconds * frequency.QuadPart / 1000000;
    do {
        QueryPerformanceCounter(&now);
    } while (now.QuadPart - start.QuadPart < ticks);
}

HANDLE NamedEvent(const char* format)
{
    char name[64];
    std::snprintf(name, sizeof name, format, GetCurrentProcessId());
    return CreateEventA(nullptr, TRUE, FALSE, name);
}

}  // namespace

int main(int argc, char** argv)
{
    Order order;
    if (argc != 4 || !ParseOrder(argv[2], order)) return kHostUsage;
    const long long delay = std::atoll(argv[3]);

    const HANDLE watchdogRunning = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (StartRunningThread(Watchdog, watchdogRunning, watchdogRunning) == nullptr) {
        return kHostUsage;
    }
    Run run{order,
            CreateEventA(nullptr, TRUE, FALSE, nullptr),
            NamedEvent(kHoldingEventFormat),
            NamedEvent(kTracedEventFormat),
            order == Order::kHeldReload ? RunInfoBesideHost() : std::string(),
            false};
    if (order != Order::kRace) CPreltaTrace::instance("host");
    const HANDLE thread = StartRunningThread(TracingThread, &run, run.started);
    if (thread == nullptr) return kHostUsage;
    WaitMicroseconds(delay);
    const HMODULE plugin = LoadLibraryA(argv[1]);
    SetEvent(run.holding);  // a held case whose plugin failed ends too
    WaitForSingleObject(thread, INFINITE);
    if (plugin != nullptr) FreeLibrary(plugin);
    CPreltaTrace::destroy();
    if (plugin == nullptr) return kHostPluginNotLoaded;
    return order != Order::kHeldReload || run.levelFollowed ? kHostDone : kHostLevelNotFollowed;
}
