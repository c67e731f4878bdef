// Another thread tries to enter the critical section, and leaves it at once
// when it could.
#include <thread>

#include "LockProbe.h"
#include "platform/win32/RecursiveMutexWin32.h"

bool OthersMustWaitFor(prelta::platform::RecursiveMutex& mutex)
{
    bool entered = false;
    std::thread other([&] {
        entered = TryEnterCriticalSection(&mutex.section) != FALSE;
        if (entered) LeaveCriticalSection(&mutex.section);
    });
    other.join();
    return !entered;
}
