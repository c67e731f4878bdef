// A host that writes some records and then crashes in the way its argument
// names, for the crash tests, which run it with and without TraceCrash and
// compare how it ends and what its trace file holds.
#include "CrashHost.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

constexpr int kRecords = 20;

// Read through volatile objects, so that the compiler cannot see the faults
// coming and replace them by something else. Left alone by the undefined
// behaviour sanitizer, which would end the host before the fault.
#define CRASH_HOST_FAULTS __attribute__((no_sanitize("undefined")))
volatile std::uintptr_t nullAddress = 0;
volatile int one = 1;
volatile int zero = 0;
volatile bool stopRecursing = false;

CRASH_HOST_FAULTS void WriteThroughNull()
{
    *reinterpret_cast<volatile int*>(nullAddress) = 1;
}

int Recurse(int depth)
{
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    if (stopRecursing) return frame[0];
    return Recurse(depth + 1) + frame[0];
}

[[noreturn]] void ThrowUncaught()
{
    throw std::runtime_error("not caught");
}

void Trace(CPreltaTrace* trace, const std::string& text)
{
    trace->Traceout(1, "HOST", __FILE__, __LINE__, text);
}

// Records of its own in a loop, until the process ends: written ones, then,
// before the file would be full, ones the level drops, so that a crash never
// meets a switch to the next file.
void WriteForever(CPreltaTrace* trace, std::atomic<int>* written)
{
    constexpr int kMostWritten = 2500;
    for (int number = 1; number <= kMostWritten; ++number) {
        trace->Traceout(1, "WRITER", __FILE__, __LINE__, "writer " + std::to_string(number));
        written->store(number, std::memory_order_relaxed);
    }
    for (;;) trace->Traceout(4, "WRITER", __FILE__, __LINE__, "dropped");
}

CRASH_HOST_FAULTS int DivideByZero()
{
    return one / zero;
}

void Crash(const std::string& how, CPreltaTrace* trace)
{
    if (how == "null-write") {
        WriteThroughNull();
    } else if (how == "divide-by-zero") {
        volatile int quotient = DivideByZero();
        (void)quotient;
    } else if (how == "abort") {
        std::abort();
    } else if (how == "uncaught-exception") {
        ThrowUncaught();
    } else if (how == "trap") {
        __builtin_trap();
    } else if (how == "stack-overflow") {
        Recurse(0);
    } else if (how == "beside-writer") {
        std::atomic<int> written{0};
        std::thread(WriteForever, trace, &written).detach();
        while (written.load(std::memory_order_relaxed) < 100) {
        }
        WriteThroughNull();
    } else if (how == "while-lock-held") {
        HoldTraceLock(*trace);
        std::thread(WriteThroughNull).join();
    } else if (how == "own-handler") {
        WriteThroughNull();
    } else if (how == "caught-exception") {
        try {
            ThrowUncaught();
        } catch (const std::exception&) {
        }
    } else if (how == "repaired-fault") {
        FaultThatTheHostRepairs();
    } else if (how == "ignored-abort-signal") {
        std::raise(SIGABRT);
    }
}

// The host's own RunInfo.ini, beside it, rewritten to another level while
// it runs with TraceReload=1; then it traces until it follows, for at most
// ten seconds (false when it never does).
bool FollowsRewrittenLevel(CPreltaTrace* trace, const char* program, int level)
{
    trace->Traceout(1, "WAIT", __FILE__, __LINE__, "before the rewrite");
    const std::filesystem::path runInfo =
        std::filesystem::path(program).parent_path() / "RunInfo.ini";
    std::ofstream(runInfo, std::ios::binary | std::ios::trunc)
        << "[TraceSet]\nTraceCrash=1\nTraceReload=1\nTraceLevel=" << level << "\n";
    for (int wait = 0; wait < 1000; ++wait) {
        if (trace->GetTraceLevel() == level) return true;
        trace->Traceout(1, "WAIT", __FILE__, __LINE__, "waiting for the level");
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The level a case of the form "null-write-at-level-N" has RunInfo.ini set
// before it crashes; -1 for the other cases.
int LevelBeforeCrash(const std::string& how)
{
    const std::string prefix = "null-write-at-level-";
    return how.rfind(prefix, 0) == 0 ? std::atoi(how.c_str() + prefix.size()) : -1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) return 2;
    std::string how = argv[1];
    if (how == "own-handler") InstallOwnFaultHandler();
    if (how == "ignored-abort-signal") std::signal(SIGABRT, SIG_IGN);
    CPreltaTrace* const trace = CPreltaTrace::instance("crash_host");
    const int levelBeforeCrash = LevelBeforeCrash(how);
    if (levelBeforeCrash >= 0) {
        if (!FollowsRewrittenLevel(trace, argv[0], levelBeforeCrash)) return 3;
        how = "null-write";
    }
    for (int number = 1; number <= kRecords; ++number)
        Trace(trace, "record " + std::to_string(number));
    Trace(trace, "crashing");
    Crash(how, trace);
    Trace(trace, "went on");
    CPreltaTrace::destroy();
    return 0;
}
