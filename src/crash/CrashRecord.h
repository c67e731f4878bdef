#pragma once

#include <atomic>

#include "crash/CrashLine.h"
#include "platform/CrashHandlers.h"

namespace prelta {

struct StartupSettings;

// The crash record of TraceCrash=1: start-up arms it, which installs the
// crash handlers once; destroy and the library's unload disarm it, which
// removes them. At a crash the handlers call Write, which writes the crash
// line to the trace object's open file and returns, so that the crash goes on
// as it would have without it.
//
// Write is safe at the worst moment, as the crash may come from inside
// malloc, inside a Traceout that holds the object's lock, or in another
// thread at once: it uses no heap, no local-time conversion and no stream;
// it tries the object's lock once and never waits for it; it builds the line
// in static storage and writes it in one system call on the file, which
// appends it whole beside a line another thread is writing. The first crash
// of the process writes; any later one, or one in another thread meanwhile,
// writes nothing. An object that is destroyed, silent, or whose level lets no
// CRIT record through writes nothing either.
class CCrashRecord
{
public:
    // Both under the creation lock, which keeps them from racing. Arm does
    // nothing unless the settings have TraceCrash on.
    static void Arm(const StartupSettings& settings);
    static void Disarm();

    // Whether a crash line was written for a crash that ends the process: the
    // record path then writes nothing more, so that the crash line stays the
    // file's last but for a line another thread was writing at that moment.
    static bool HasEnded() { return _ended.load(std::memory_order_relaxed); }

private:
    static void Write(const platform::CrashFacts& facts);
    static void Survived();

    static std::atomic<bool> _ended;
};

}  // namespace prelta
