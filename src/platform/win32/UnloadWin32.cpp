// The DLL's entry point. FreeLibrary (DLL_PROCESS_DETACH with a null
// lpReserved) closes the trace file and frees the object of a host that never
// destroyed it, then the trace files' shared table of append locks and what
// the GCC runtime's threading calls made, so that a host that loads and
// unloads the DLL for the life of a service keeps no handle or memory of it.
// At the process's exit (lpReserved not null) nothing is done: other threads
// may still be tracing, every record is already written, and the system frees
// the rest.
#include <windows.h>

#include "object/Unloading.h"
#include "platform/win32/AppendLockWin32.h"
#include "platform/win32/ThreadRuntimeWin32.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved);

extern "C" BOOL WINAPI DllMain(HINSTANCE /*module*/, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
        CPreltaTraceUnloading::ReleaseObject();
        prelta::platform::ReleaseAppendLocksAtUnload();
        prelta::platform::ReleaseRuntimeAtUnload();
    }
    return TRUE;
}
