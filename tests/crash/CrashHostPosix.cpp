// The crash host's POSIX side.
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

#include "CrashHost.h"
#include "platform/posix/RecursiveMutexPosix.h"

namespace {

void* repairablePage = nullptr;

void EndInOwnHandler(int)
{
    _exit(kOwnHandlerExitCode);
}

void RepairPage(int)
{
    mprotect(repairablePage, 4096, PROT_READ | PROT_WRITE);
}

}  // namespace

void InstallOwnFaultHandler()
{
    signal(SIGSEGV, EndInOwnHandler);
}

void FaultThatTheHostRepairs()
{
    repairablePage = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    signal(SIGSEGV, RepairPage);
    *static_cast<volatile int*>(repairablePage) = 1;
}

// The lock's word taken as another thread takes it, with an owner that is no
// thread, so that the library's own threads all find it held.
void HoldTraceLock(CPreltaTrace& trace)
{
    prelta::platform::RecursiveMutex* const lock =
        CTraceMutexTestAccess::Handle(CPreltaTraceTestAccess::Lock(trace));
    int expected = prelta::platform::kMutexFree;
    while (!lock->state.compare_exchange_weak(expected, prelta::platform::kMutexHeld)) {
        expected = prelta::platform::kMutexFree;
    }
    lock->owner.store(1);
}
