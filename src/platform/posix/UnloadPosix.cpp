// The shared library's destructor, run by dlclose and at the process's exit
// alike, which an ELF library cannot tell apart: it closes the trace file of
// a host that never destroyed the object, so that a host that opens and
// closes the library keeps no descriptor of it, and leaves the object silent
// rather than gone, for a thread that is still tracing as the process exits.
// Every record of the host's own shutdown (its atexit handlers, its static
// destructors, those of libraries that use this one) is written before it runs.
#include "object/Unloading.h"

namespace {

__attribute__((destructor)) void CloseTraceFileAtUnload()
{
    CPreltaTraceUnloading::CloseFile();
}

}  // namespace
