#pragma once

// The lock's data on Windows, shared by PlatformWin32.cpp and the lock's
// tests, which try the critical section from other threads.
#include <windows.h>

#include "platform/Platform.h"

namespace prelta::platform {

// A critical section: owned by one thread at a time, entered again by its
// owner, handed to a waiter on release, all within the process and without a
// system call while there is no contention. Unlike a kernel mutex it spins
// before it sleeps.
struct RecursiveMutex {
    CRITICAL_SECTION section;
};

}  // namespace prelta::platform
