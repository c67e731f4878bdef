#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

// Runs the crash host (CrashHost.cpp), which sits beside the test, and sees
// how it ends: the POSIX and Windows sides are CrashHostRunPosix.cpp and
// CrashHostRunWin32.cpp.

struct HostEnd {
    // False when the host did not start, or had to be ended because it ran on.
    bool ended = false;
    // The wait status on POSIX (signal and exit code), the exit code on Windows.
    std::uint32_t status = 0;
    // From the moment the trace file was seen to hold marker to the host's
    // end; negative when it never was.
    double secondsAfterMarker = -1;
};

// How the host ended, for a reader: "killed by signal 11", "exit code 0x2A".
std::string Describe(const HostEnd& end);

// Runs the crash host with the argument crashCase and waits for its end, for
// at most limitSeconds, looking meanwhile for marker in traceFile.
HostEnd RunCrashHost(const std::string& crashCase, const std::filesystem::path& traceFile,
                     const std::string& marker, int limitSeconds);

// Whether the tests run on Windows, where crashes have other names.
bool CrashesAreExceptions();

// Why the system keeps a crash of this case from any handler, so that no
// crash line can be written; empty when it does not. Wine ends a process
// whose first thread overflows its stack without raising an exception.
std::string CrashUnrecordableBecause(const std::string& crashCase);

// Why the crash line of this case may be written over a line that another
// thread writes at that moment; empty when it never is. Wine appends in two
// steps (find the end, write there), and the crash line, which only tries the
// append lock, may land at the offset of a line being written; Windows and
// Linux append whole.
std::string CrashLineMayOverlapBecause(const std::string& crashCase);

// The crash handlers of the process as it has them now, for comparing: the
// handler and flags of each signal the library may handle and the thread's
// alternate signal stack, or the unhandled-exception filter and the C
// runtime's SIGABRT handler.
std::string CurrentCrashHandlers();
// The same of the access fault's handler alone: SIGSEGV's, or the filter.
std::string CurrentFaultHandler();

// Installs a handler of an access fault of the test's own over whatever is
// installed; the default handling over whatever is installed; and what was
// there before the test's own handler.
void InstallTestFaultHandler();
void InstallDefaultFaultHandling();
void RemoveTestFaultHandler();
