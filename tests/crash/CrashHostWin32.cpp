// The crash host's Windows side.
#include <windows.h>

#include "CrashHost.h"
#include "platform/win32/RecursiveMutexWin32.h"

namespace {

// Set before the handler is added, since RepairPage works on this address.
void* repairablePage = nullptr;

LONG WINAPI EndInOwnFilter(EXCEPTION_POINTERS*)
{
    ExitProcess(kOwnHandlerExitCode);
}

LONG WINAPI RepairPage(EXCEPTION_POINTERS* exception)
{
    // Other exceptions go on to the next handler.
    if (exception->ExceptionRecord->ExceptionCode != EXCEPTION_ACCESS_VIOLATION) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    DWORD previous = 0;
    VirtualProtect(repairablePage, 4096, PAGE_READWRITE, &previous);
    // Makes the faulting write run again, now on a writable page.
    return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace

void InstallOwnFaultHandler()
{
    SetUnhandledExceptionFilter(EndInOwnFilter);
}

void FaultThatTheHostRepairs()
{
    repairablePage = VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_NOACCESS);
    // The 1 puts this handler ahead of those already registered.
    AddVectoredExceptionHandler(1, RepairPage);
    *static_cast<volatile int*>(repairablePage) = 1;
}

// The section belongs to the calling thread, so other threads block on it.
void HoldTraceLock(CPreltaTrace& trace)
{
    EnterCriticalSection(
        &CTraceMutexTestAccess::Handle(CPreltaTraceTestAccess::Lock(trace))->section);
}
