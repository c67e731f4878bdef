// The lock on POSIX systems (Linux): a futex lock made recursive.
#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <new>

#include "Platform.h"

namespace prelta::platform {

namespace {

// A futex lock (free, held, held with sleepers) made recursive by an owner
// and a depth. Uncontended it costs one compare-and-swap and one exchange.
// Contended, a thread spins a while before it sleeps: a record holds the lock
// for about one write(2), so the lock is mostly free again before a sleeper
// could even be woken, and on 4 writers this doubled the throughput of
// sleeping at once (bench/LockCandidates.cpp).
struct RecursiveLock {
    std::atomic<int> state{0};
    std::atomic<std::uintptr_t> owner{0};  // read by others only to see it is not theirs
    unsigned depth = 0;                    // the owner's alone
};

// The calling thread's identity as the lock's owner, never 0. The thread
// pointer where the compiler reads it in one instruction (it is what glibc's
// pthread_self returns on x86-64), so that the record path makes no call into
// the C library for it.
std::uintptr_t ThisThread()
{
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__aarch64__))
    return reinterpret_cast<std::uintptr_t>(__builtin_thread_pointer());
#else
    return static_cast<std::uintptr_t>(pthread_self());
#endif
}

constexpr int kFree = 0;
constexpr int kHeld = 1;
constexpr int kHeldWithSleepers = 2;
constexpr int kSpins = 1000;

bool TryTake(std::atomic<int>& state)
{
    int expected = kFree;
    return state.compare_exchange_strong(expected, kHeld, std::memory_order_acquire,
                                         std::memory_order_relaxed);
}

void Futex(std::atomic<int>& state, int operation, int value)
{
    syscall(SYS_futex, reinterpret_cast<int*>(&state), operation, value, nullptr, nullptr, 0);
}

// Tells the processor that this thread is waiting in a loop.
void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
    __asm__ __volatile__("yield");
#endif
}

// Out of line, so that the uncontended path saves no registers for it.
__attribute__((noinline)) void TakeContended(std::atomic<int>& state)
{
    for (int spin = 0; spin < kSpins; ++spin) {
        CpuRelax();
        if (state.load(std::memory_order_relaxed) == kFree && TryTake(state)) return;
    }
    while (state.exchange(kHeldWithSleepers, std::memory_order_acquire) != kFree) {
        Futex(state, FUTEX_WAIT_PRIVATE, kHeldWithSleepers);
    }
}

}  // namespace

void* CreateRecursiveMutex()
{
    return new (std::nothrow) RecursiveLock;
}

void LockMutex(void* mutex)
{
    auto* lock = static_cast<RecursiveLock*>(mutex);
    const std::uintptr_t self = ThisThread();
    if (lock->owner.load(std::memory_order_relaxed) == self) {
        ++lock->depth;
        return;
    }
    if (!TryTake(lock->state)) TakeContended(lock->state);
    lock->owner.store(self, std::memory_order_relaxed);
    lock->depth = 1;
}

bool TryLockMutex(void* mutex)
{
    auto* lock = static_cast<RecursiveLock*>(mutex);
    const std::uintptr_t self = ThisThread();
    if (lock->owner.load(std::memory_order_relaxed) == self) {
        ++lock->depth;
        return true;
    }
    if (!TryTake(lock->state)) return false;
    lock->owner.store(self, std::memory_order_relaxed);
    lock->depth = 1;
    return true;
}

// An unlock by a thread that does not hold the lock changes nothing.
void UnlockMutex(void* mutex)
{
    auto* lock = static_cast<RecursiveLock*>(mutex);
    if (lock->owner.load(std::memory_order_relaxed) != ThisThread()) return;
    if (--lock->depth > 0) return;
    lock->owner.store(0, std::memory_order_relaxed);
    if (lock->state.exchange(kFree, std::memory_order_release) == kHeldWithSleepers) {
        Futex(lock->state, FUTEX_WAKE_PRIVATE, 1);
    }
}

void DestroyMutex(void* mutex)
{
    delete static_cast<RecursiveLock*>(mutex);
}

}  // namespace prelta::platform
