#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

#include "platform/Platform.h"

// What the library asks of the system to record a crash of its host: the
// handlers that see the crash, and the few calls its record makes. Each is
// safe in a signal handler or an exception filter that interrupted anything,
// malloc or the loader included: no heap, no lock that could be held, no
// locale. One implementation per platform (posix/CrashHandlersPosix.cpp,
// win32/CrashHandlersWin32.cpp).
namespace prelta::platform {

// What a handler learned of one crash, for its record line. The texts point
// into the handler's own storage and live while the callback runs.
struct CrashFacts {
    // "SIGSEGV", "EXCEPTION_ACCESS_VIOLATION"; "signal" or "exception" for
    // one without a name.
    const char* name = "";
    std::uint32_t number = 0;
    bool numberInHex = false;  // exception codes; signal numbers are decimal
    // The faulting instruction, and the module it lies in with its offset
    // there, where they can be had.
    bool hasInstruction = false;
    std::uintptr_t instruction = 0;
    const char* module = nullptr;  // null when not found
    std::uintptr_t moduleOffset = 0;
    // For an access fault: the address accessed, and how ("read", "write",
    // "execute"; null when the system does not say).
    bool hasAccess = false;
    std::uintptr_t accessAddress = 0;
    const char* accessKind = nullptr;
    std::uint64_t thread = 0;
    // Whether the process is known to end once the handler goes on: no
    // handler of the host comes after it.
    bool endsProcess = false;
};

// Called by the handlers with the facts of a crash, before the crash goes on
// to what would have happened without them.
using CrashCallback = void (*)(const CrashFacts& facts);
// Called when a crash that was taken to end the process did not: a handler
// that came after the library's let the host go on.
using CrashSurvivedCallback = void (*)();

// Installs the handlers, once: on POSIX for SIGSEGV, SIGBUS, SIGFPE, SIGILL
// and SIGABRT, with an alternate signal stack for the calling thread unless
// it has one; on Windows an unhandled-exception filter, a vectored handler for
// the exceptions that bypass such a filter, and the C runtime's SIGABRT. Each
// keeps what it replaced and goes on to it. False when it installed nothing.
bool InstallCrashHandlers(CrashCallback callback, CrashSurvivedCallback survived);

// Removes what InstallCrashHandlers installed, where nothing was installed
// over it since; a handler installed over one of ours stays, and ours then
// goes on to what it had replaced.
void RemoveCrashHandlers();

// The calendar time now, in seconds and milliseconds.
struct CrashTime {
    std::time_t seconds = 0;
    int milliseconds = 0;
};
CrashTime CrashTimeNow();

// Writes the line to the file in one system call, without waiting for
// anything: on Windows the session's append lock is tried once. A file that
// would block the write (a full pipe) takes nothing.
void WriteCrashLine(const OutputFile& file, const char* line, std::size_t size);

}  // namespace prelta::platform
