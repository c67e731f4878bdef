#pragma once

// The lock's data on POSIX systems, shared by LockPosix.cpp and the lock's
// tests, which look at its state.
#include <atomic>
#include <cstdint>

#include "platform/Platform.h"

namespace prelta::platform {

// The values of the futex word.
constexpr int kMutexFree = 0;
constexpr int kMutexHeld = 1;
constexpr int kMutexHeldWithSleepers = 2;

// A futex lock (free, held, held with sleepers) made recursive by an owner
// and a depth. Every live lock is in one list, which fork() takes in turn.
struct RecursiveMutex {
    std::atomic<int> state{kMutexFree};
    std::atomic<std::uintptr_t> owner{0};  // read by others only to see it is not theirs
    unsigned depth = 0;                    // the owner's alone
    RecursiveMutex* next = nullptr;        // in the list of live locks
};

}  // namespace prelta::platform
