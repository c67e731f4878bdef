#pragma once

#include "PreltaTrace.h"

// Reaches the trace object's lock, which the host's copy of the class layout
// shows.
struct CTraceMutexTestAccess {
    static prelta::platform::RecursiveMutex* Handle(CTraceMutex& mutex) { return mutex._handle; }
};
struct CPreltaTraceTestAccess {
    static CTraceMutex& Lock(CPreltaTrace& trace) { return trace._fileLock; }
};

// What the crash host does differently on each system (CrashHostPosix.cpp,
// CrashHostWin32.cpp).

// Installs the host's own handler of an access fault, which ends the process
// with kOwnHandlerExitCode: a SIGSEGV handler, or an unhandled-exception
// filter.
constexpr int kOwnHandlerExitCode = 42;
void InstallOwnFaultHandler();

// Makes an access fault that a handler of the host repairs, so that the
// faulting access is made again and succeeds: a SIGSEGV handler installed
// after the library's, or a vectored exception handler.
void FaultThatTheHostRepairs();

// Takes the trace object's lock for the calling thread and keeps it.
void HoldTraceLock(CPreltaTrace& trace);
