// A plugin that traces from its DllMain, which runs under the loader lock.
#include <windows.h>

#include "TracingPluginWin32.h"

// The C runtime calls it by its C name.
extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved);

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID processEnds)
{
    if (reason == DLL_PROCESS_ATTACH) TracePluginRecord("loaded, from DllMain");
    if (reason == DLL_PROCESS_DETACH && processEnds == nullptr) {
        TracePluginRecord("unloaded, from DllMain");
    }
    return TRUE;
}
