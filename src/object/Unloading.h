#pragma once

// What unloading the library does to a trace object the host never destroyed.
// Only while no other call of the library is running, as the threading rules
// demand of a host that unloads it.
struct CPreltaTraceUnloading {
    // Closes the trace file and frees the object, as destroy() does: for an
    // unload that the system tells apart from the process's exit (Windows).
    static void ReleaseObject();
    // Closes the trace file and leaves the object silent: for an unload that
    // cannot be told from the exit (an ELF destructor), where a thread still
    // tracing must find an object that drops its records, not one gone, and
    // not a new one that empties the file again. Never waits for the lock.
    static void CloseFile();
};
