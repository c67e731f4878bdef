// The recursive, process-local locks the library could use on Linux, side by
// side in one run: an uncontended lock and unlock, and 4 threads that each
// write an 80-byte line with write(2) under the lock, as records are written.
#include <benchmark/benchmark.h>
#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

#include "Baselines.h"

namespace {

// Leaves owner and depth to the pthread library, where OwnerAndDepth keeps them itself. Both offer
// Lock and Unlock, so the benchmarks take either as a template argument.
class PthreadRecursive
{
public:
    PthreadRecursive()
    {
        pthread_mutexattr_t attributes;
        pthread_mutexattr_init(&attributes);
        // Must precede the mutex's initialisation, which reads the type; a default mutex does not
        // promise that its holder can lock it again.
        pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
        pthread_mutex_init(&_mutex, &attributes);
        pthread_mutexattr_destroy(&attributes);
    }
    void Lock() { pthread_mutex_lock(&_mutex); }
    void Unlock() { pthread_mutex_unlock(&_mutex); }

private:
    pthread_mutex_t _mutex;
};

// A non-recursive lock made recursive by an owner and a depth.
template <typename Plain>
class OwnerAndDepth
{
public:
    void Lock()
    {
        const pthread_t self = pthread_self();
        // Relaxed order is enough: a thread finds its own id here only if it stored it and still
        // holds the lock. Ordering of the protected data comes from _plain, and _depth is touched
        // by the holder alone.
        if (_owner.load(std::memory_order_relaxed) == self) {
            ++_depth;
            return;
        }
        _plain.lock();
        _owner.store(self, std::memory_order_relaxed);
        _depth = 1;
    }
    void Unlock()
    {
        // After two Locks the depth is 2; the first Unlock leaves 1 and returns, the second
        // reaches 0 and releases. Only the holder may call this.
        if (--_depth > 0) return;
        // Cleared while still locked; after the release this store could wipe out the next
        // holder's id.
        _owner.store(0, std::memory_order_relaxed);
        _plain.unlock();
    }

private:
    Plain _plain;
    std::atomic<pthread_t> _owner{0};
    unsigned _depth = 0;
};

// The three-state futex lock (free, held, held with sleepers), spinning
// spins times before it sleeps.
template <int spins>
class Futex
{
public:
    void lock()
    {
        int expected = 0;
        if (_state.compare_exchange_strong(expected, 1, std::memory_order_acquire)) return;
        for (int i = 0; i < spins; ++i) {
            __builtin_ia32_pause();
            // A failed compare_exchange overwrites expected with the value it found, so it is
            // reset for each try. The plain load comes first to avoid contending for the cache
            // line while the lock is held.
            expected = 0;
            if (_state.load(std::memory_order_relaxed) == 0 &&
                _state.compare_exchange_strong(expected, 1, std::memory_order_acquire)) {
                return;
            }
        }
        // Getting 0 back means the lock is taken, marked 2 because others may still sleep; at
        // worst that costs one needless wake. Otherwise the kernel sleeps only if the state is
        // still 2, so an unlock just before the call is not missed, and the loop tries again after
        // any return.
        while (_state.exchange(2, std::memory_order_acquire) != 0) {
            syscall(SYS_futex, &_state, FUTEX_WAIT_PRIVATE, 2, nullptr, nullptr, 0);
        }
    }
    void unlock()
    {
        // State 1 means nobody sleeps, which saves the system call. From 2 one sleeper is woken,
        // and it sets 2 again on taking the lock, so its own unlock wakes the next.
        if (_state.exchange(0, std::memory_order_release) == 2) {
            syscall(SYS_futex, &_state, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
        }
    }

private:
    std::atomic<int> _state{0};
};

template <typename Lock>
void Uncontended(benchmark::State& state)
{
    // One lock for each candidate type, since each instantiation has its own static.
    static Lock lock;
    for (auto _ : state) {
        lock.Lock();
        benchmark::ClobberMemory();
        lock.Unlock();
    }
    state.SetItemsProcessed(state.iterations());
}

// Opened in set-up and closed in teardown, outside the threads' run, so they only read it.
int file = -1;

void OpenFile(const benchmark::State&)
{
    file = bench::OpenFloorFile(bench::ScratchFolder() / "lock.txt");
}

void CloseFile(const benchmark::State&)
{
    close(file);
}

template <typename Lock>
void Writing(benchmark::State& state)
{
    static Lock lock;
    // Built once and shared, so formatting stays out of the loop and the stamp does not change.
    static const std::string line = bench::SampleLine();
    for (auto _ : state) {
        lock.Lock();
        bench::WriteFloorLine(file, line);
        lock.Unlock();
    }
    state.SetItemsProcessed(state.iterations());
}

using OwnerStdMutex = OwnerAndDepth<std::mutex>;
using OwnerFutex = OwnerAndDepth<Futex<0>>;
using OwnerFutexSpin100 = OwnerAndDepth<Futex<100>>;
using OwnerFutexSpin300 = OwnerAndDepth<Futex<300>>;
using OwnerFutexSpin3000 = OwnerAndDepth<Futex<3000>>;
using OwnerFutexSpin1000 = OwnerAndDepth<Futex<1000>>;

// #Lock turns the alias into the case's name, such as writing_4t/OwnerFutex. The threaded case
// uses real time because CPU time would leave out the time spent asleep on the lock.
#define CANDIDATE(Lock)                                     \
  BENCHMARK(Uncontended<Lock>)->Name("uncontended/" #Lock); \
  BENCHMARK(Writing<Lock>)                                  \
      ->Name("writing_4t/" #Lock)                           \
      ->Threads(4)                                          \
      ->Setup(OpenFile)                                     \
      ->Teardown(CloseFile)                                 \
      ->UseRealTime();

CANDIDATE(PthreadRecursive)
CANDIDATE(OwnerStdMutex)
CANDIDATE(OwnerFutex)
CANDIDATE(OwnerFutexSpin100)
CANDIDATE(OwnerFutexSpin300)
CANDIDATE(OwnerFutexSpin1000)
CANDIDATE(OwnerFutexSpin3000)

}  // namespace
