#pragma once

#include <sys/types.h>

#include <functional>

// What the kernel says a thread of this process is doing (Linux /proc).

// The calling thread's id, as /proc/self/task names it.
pid_t CurrentThreadId();

// Waits until thread tid of this process is blocked in the system call of that
// number (true), or until gaveUp() is true first (false).
bool WaitUntilBlockedIn(pid_t tid, long systemCall, const std::function<bool()>& gaveUp);
