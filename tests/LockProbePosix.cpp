// The futex word says whether the lock is held: any other thread would wait.
#include "LockProbe.h"
#include "platform/posix/RecursiveMutexPosix.h"

bool OthersMustWaitFor(prelta::platform::RecursiveMutex& mutex)
{
    return mutex.state.load() != prelta::platform::kMutexFree;
}
