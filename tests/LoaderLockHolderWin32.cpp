// A plugin whose DllMain keeps the loader lock until the host's thread has
// traced (the host names the events), or fails the load after a while: a
// trace call that waits for the loader lock makes the load fail.
#include <windows.h>

#include <cstdio>

#include "PluginHost.h"

namespace {

HANDLE OpenHostEvent(const char* format)
{
    char name[64];
    std::snprintf(name, sizeof name, format, GetCurrentProcessId());
    return OpenEventA(EVENT_MODIFY_STATE | SYNCHRONIZE, FALSE, name);
}

bool HostTracedWhileHeld()
{
    const HANDLE holding = OpenHostEvent(kHoldingEventFormat);
    const HANDLE traced = OpenHostEvent(kTracedEventFormat);
    const bool done = holding != nullptr && traced != nullptr && SetEvent(holding) &&
                      WaitForSingleObject(traced, kHolderWaitMilliseconds) == WAIT_OBJECT_0;
    if (holding != nullptr) CloseHandle(holding);
    if (traced != nullptr) CloseHandle(traced);
    return done;
}

}  // namespace

// The C runtime calls it by its C name.
extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved);

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) return HostTracedWhileHeld() ? TRUE : FALSE;
    return TRUE;
}
