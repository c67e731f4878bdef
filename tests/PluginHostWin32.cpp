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
//                     switch (LoaderLockHolderWin32.cpp).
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

enum class Order { kHostFirst, kRace, kHeld };

struct Run {
    Order order;
    HANDLE started;  // set by the thread once it runs
    HANDLE holding;  // set by the loader-lock holder's DllMain
    HANDLE traced;   // set by the thread when it has traced, in the held case
};

bool ParseOrder(const char* text, Order& order)
{
    const struct {
        const char* name;
        Order order;
    } orders[] = {
        {"host-first", Order::kHostFirst}, {"race", Order::kRace}, {"held", Order::kHeld}};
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

DWORD WINAPI TracingThread(LPVOID argument)
{
    const Run& run = *static_cast<const Run*>(argument);
    SetEvent(run.started);
    if (run.order == Order::kHeld) {
        WaitForSingleObject(run.holding, INFINITE);
        TraceRecords(kThreadRecordsPastASwitch);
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
    Run run{order, CreateEventA(nullptr, TRUE, FALSE, nullptr), NamedEvent(kHoldingEventFormat),
            NamedEvent(kTracedEventFormat)};
    if (order != Order::kRace) CPreltaTrace::instance("host");
    const HANDLE thread = StartRunningThread(TracingThread, &run, run.started);
    if (thread == nullptr) return kHostUsage;
    WaitMicroseconds(delay);
    const HMODULE plugin = LoadLibraryA(argv[1]);
    SetEvent(run.holding);  // a held case whose plugin failed ends too
    WaitForSingleObject(thread, INFINITE);
    if (plugin != nullptr) FreeLibrary(plugin);
    CPreltaTrace::destroy();
    return plugin != nullptr ? kHostDone : kHostPluginNotLoaded;
}
