#pragma once

// The word of a trace file's append lock (AppendLockWin32.h) and the wait
// for it. The wait is written once, over the steps it takes (the clock, a
// pause, the check that a holder's process ended, this process's id): the
// lock passes the system's, inlined, and a test passes steps of its own that
// play a clock and the other holders, so that it can put another holder's
// move between two of the waiter's steps.

#include <atomic>
#include <cstdint>

namespace prelta::platform::appendlock {

using Word = std::atomic<std::uint64_t>;
static_assert(Word::is_always_lock_free, "the word is shared between processes");

// How often a waiter looks again before it sleeps, and how often, asleep, it
// checks that the holder's process still runs.
constexpr int kSpinsBeforeSleeping = 100;
constexpr int kSleepsBetweenChecks = 5;

// The word: the holder's process id in the high half, 0 when free; in the
// low half the number of takes, kept when it is freed.
inline std::uint64_t HeldBy(std::uint32_t process, std::uint64_t previous)
{
    return (std::uint64_t{process} << 32) | static_cast<std::uint32_t>(previous + 1);
}

inline bool IsFree(std::uint64_t word)
{
    return (word >> 32) == 0;
}

inline std::uint32_t HolderOf(std::uint64_t word)
{
    return static_cast<std::uint32_t>(word >> 32);
}

inline std::uint64_t Freed(std::uint64_t word)
{
    return static_cast<std::uint32_t>(word);
}

// Takes the lock for process if the word is still seen; else leaves the word
// found in seen.
inline bool Take(Word& word, std::uint64_t& seen, std::uint32_t process, std::uint64_t& held)
{
    const std::uint64_t mine = HeldBy(process, seen);
    if (!word.compare_exchange_strong(seen, mine, std::memory_order_acquire,
                                      std::memory_order_relaxed)) {
        return false;
    }
    held = mine;
    return true;
}

// Waits at word until this process takes it, and returns the word as taken.
// A free word is taken at once. A held one is looked at again, first
// spinning, then asleep; asleep, the holder seen is timed from when the
// waiter first slept on it, and taken over once it has held for more than
// longestWait milliseconds, or (checked every few sleeps) when its process
// has ended. Whatever changes the word seen (another take, counted, or a
// take-over that another waiter won) starts the timing afresh, in one place.
//
// Steps has: Now(), milliseconds, never 0; Pause(sleeping), a sleep of a
// millisecond or a spin; HolderEnded(word); Process(), this process's id.
template <class Steps>
std::uint64_t WaitAndTake(Word& word, Steps& steps, std::uint64_t longestWait)
{
    std::uint64_t seen = word.load(std::memory_order_relaxed);
    std::uint64_t seenSince = 0;
    std::uint64_t held = 0;
    for (int attempt = 0;; ++attempt) {
        const std::uint64_t before = seen;
        const bool sleeping = attempt >= kSpinsBeforeSleeping;
        if (sleeping && seenSince == 0) seenSince = steps.Now();
        if (IsFree(seen) ||
            (sleeping && (steps.Now() - seenSince > longestWait ||
                          (attempt % kSleepsBetweenChecks == 0 && steps.HolderEnded(seen))))) {
            // a lost take leaves the winner's word seen
            if (Take(word, seen, steps.Process(), held)) return held;
        } else {
            steps.Pause(sleeping);
            seen = word.load(std::memory_order_relaxed);
        }
        if (seen != before) seenSince = 0;
    }
}

}  // namespace prelta::platform::appendlock
