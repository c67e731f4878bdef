// The lock on POSIX systems (Linux): a futex lock made recursive, which a
// fork() never leaves held in the child.
#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <new>

#include "platform/CpuRelax.h"
#include "platform/posix/RecursiveMutexPosix.h"

namespace prelta::platform {

namespace {

// Contended, a thread spins a while before it sleeps: a record holds the lock
// for about one write(2), so the lock is mostly free again before a sleeper
// could even be woken (bench/LockCandidates.cpp compares the choices).
constexpr int kSpins = 1000;

// The calling thread's identity as the lock's owner, never 0. The thread
// pointer where the compiler reads it in one instruction (it is what glibc's
// pthread_self returns on x86-64), so that the record path makes no call into
// the C library for it. A child made by fork() has the forking thread's.
std::uintptr_t ThisThread()
{
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__aarch64__))
    return reinterpret_cast<std::uintptr_t>(__builtin_thread_pointer());
#else
    return static_cast<std::uintptr_t>(pthread_self());
#endif
}

bool TryTake(std::atomic<int>& state)
{
    int expected = kMutexFree;
    return state.compare_exchange_strong(expected, kMutexHeld, std::memory_order_acquire,
                                         std::memory_order_relaxed);
}

// A waiting thread may leave by unwinding: pthread_exit from a signal
// handler. The sleep goes through a pointer, which the compiler cannot take
// for a call that never throws, so that its callers keep their clean-ups for
// it and run them then, instead of the C++ runtime ending the process.
long (*volatile futexSleep)(long, ...) = syscall;

void Futex(std::atomic<int>& state, int operation, int value)
{
    syscall(SYS_futex, reinterpret_cast<int*>(&state), operation, value, nullptr, nullptr, 0);
}

void FutexSleep(std::atomic<int>& state, int value)
{
    futexSleep(SYS_futex, reinterpret_cast<int*>(&state), FUTEX_WAIT_PRIVATE, value, nullptr,
               nullptr, 0);
}

// Out of line, so that the uncontended path saves no registers for it.
__attribute__((noinline)) void TakeContended(std::atomic<int>& state)
{
    for (int spin = 0; spin < kSpins; ++spin) {
        CpuRelax();
        if (state.load(std::memory_order_relaxed) == kMutexFree && TryTake(state)) return;
    }
    while (state.exchange(kMutexHeldWithSleepers, std::memory_order_acquire) != kMutexFree) {
        FutexSleep(state, kMutexHeldWithSleepers);
    }
}

pthread_mutex_t creationLock = PTHREAD_MUTEX_INITIALIZER;

// Every live lock, in a list that only grows at its head. Before a fork() the
// forking thread takes the creation lock and then every live lock, so that
// the child, whose only thread it is, finds each of them free, no trace
// object half made or half removed, and each object between two records, not
// in the middle of another thread's.
struct LiveLocks {
    pthread_mutex_t guard = PTHREAD_MUTEX_INITIALIZER;
    RecursiveMutex* first = nullptr;
};

LiveLocks liveLocks;

void TakeAllBeforeFork()
{
    pthread_mutex_lock(&creationLock);
    pthread_mutex_lock(&liveLocks.guard);
    for (RecursiveMutex* lock = liveLocks.first; lock != nullptr; lock = lock->next) {
        LockMutex(*lock);
    }
}

// In the parent and in the child alike: the thread that forked holds them.
void ReleaseAllAfterFork()
{
    for (RecursiveMutex* lock = liveLocks.first; lock != nullptr; lock = lock->next) {
        UnlockMutex(*lock);
    }
    pthread_mutex_unlock(&liveLocks.guard);
    pthread_mutex_unlock(&creationLock);
}

// Registered once, when the first lock is made, and not under the guard: a
// fork() holds the C library's handler list while the handlers take the guard.
bool ForkHandlersRegistered()
{
    static const bool registered =
        pthread_atfork(TakeAllBeforeFork, ReleaseAllAfterFork, ReleaseAllAfterFork) == 0;
    return registered;
}

// Adds lock to the live locks; false when the fork handlers cannot be
// registered, so that no lock a fork could leave held is ever made.
bool AddLiveLock(RecursiveMutex* lock)
{
    if (!ForkHandlersRegistered()) return false;
    pthread_mutex_lock(&liveLocks.guard);
    lock->next = liveLocks.first;
    liveLocks.first = lock;
    pthread_mutex_unlock(&liveLocks.guard);
    return true;
}

void RemoveLiveLock(RecursiveMutex* lock)
{
    pthread_mutex_lock(&liveLocks.guard);
    RecursiveMutex** link = &liveLocks.first;
    while (*link != nullptr && *link != lock) link = &(*link)->next;
    if (*link != nullptr) *link = lock->next;
    pthread_mutex_unlock(&liveLocks.guard);
}

}  // namespace

void LockCreation()
{
    pthread_mutex_lock(&creationLock);
}

void UnlockCreation()
{
    pthread_mutex_unlock(&creationLock);
}

RecursiveMutex* CreateRecursiveMutex()
{
    auto* lock = new (std::nothrow) RecursiveMutex;
    if (lock != nullptr && !AddLiveLock(lock)) {
        delete lock;
        return nullptr;
    }
    return lock;
}

void LockMutex(RecursiveMutex& lock)
{
    const std::uintptr_t self = ThisThread();
    if (lock.owner.load(std::memory_order_relaxed) == self) {
        ++lock.depth;
        return;
    }
    if (!TryTake(lock.state)) TakeContended(lock.state);
    lock.owner.store(self, std::memory_order_relaxed);
    lock.depth = 1;
}

// A signal that interrupted this thread's own LockMutex or UnlockMutex finds
// the word and the owner out of step, and takes nothing.
bool TryLockMutex(RecursiveMutex& lock)
{
    const std::uintptr_t self = ThisThread();
    if (lock.owner.load(std::memory_order_relaxed) == self) {
        ++lock.depth;
        return true;
    }
    if (!TryTake(lock.state)) return false;
    lock.owner.store(self, std::memory_order_relaxed);
    lock.depth = 1;
    return true;
}

// An unlock by a thread that does not hold the lock changes nothing.
void UnlockMutex(RecursiveMutex& lock)
{
    if (lock.owner.load(std::memory_order_relaxed) != ThisThread()) return;
    if (--lock.depth > 0) return;
    lock.owner.store(0, std::memory_order_relaxed);
    if (lock.state.exchange(kMutexFree, std::memory_order_release) == kMutexHeldWithSleepers) {
        Futex(lock.state, FUTEX_WAKE_PRIVATE, 1);
    }
}

void DestroyMutex(RecursiveMutex* lock)
{
    RemoveLiveLock(lock);
    delete lock;
}

bool MutexLooksFree(const RecursiveMutex& lock)
{
    return lock.state.load(std::memory_order_relaxed) == kMutexFree;
}

void YieldToReadyThread()
{
    sched_yield();
}

bool RunInForkChild(void (*handler)())
{
    return pthread_atfork(nullptr, nullptr, handler) == 0;
}

}  // namespace prelta::platform
