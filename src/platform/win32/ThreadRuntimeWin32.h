#pragma once

namespace prelta::platform {

// Frees what the GCC runtime linked into the DLL made and would keep after the
// DLL is gone: the thread-specific keys of its threading calls
// (ThreadRuntimeWin32.cpp), with each thread's value, and libstdc++'s pool for
// exceptions thrown when memory runs out (about 70 KiB, allocated as the DLL
// loads). Called when the DLL is unloaded; no exception is thrown after it.
void ReleaseRuntimeAtUnload();

}  // namespace prelta::platform
