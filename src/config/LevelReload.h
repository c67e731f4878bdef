#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

#include "platform/Platform.h"

namespace prelta {

// With TraceReload=1: what a running trace object follows of RunInfo.ini,
// without a thread, a timer or a notification of its own. The records look
// at most once a second: each look compares the file's size and time of last
// writing with what the previous read saw, and only a change reads the file
// again, for TraceLevel and TraceReload alone. A file that changed again while
// it was read, or that cannot be read, changes nothing; a key that the file
// lacks (it may be half written) leaves what it sets as it is. A TraceReload
// other than 1 ends the following. It also keeps the count of the records
// dropped while the trace file is silent, for the record that says so once
// the file can be written again.
class CLevelReload
{
public:
    // Following the file at runInfoPath, which start-up read when it looked
    // as seen says.
    CLevelReload(std::string runInfoPath, const platform::PathFacts& seen);

    CLevelReload(const CLevelReload&) = delete;
    CLevelReload& operator=(const CLevelReload&) = delete;

    // Whether no record has looked in this second yet. Read without the lock.
    bool IsDue(std::time_t now) const { return now != _lookedAt.load(std::memory_order_relaxed); }

    // For the dropped records, without the lock: whether no dropped record
    // has looked in this second of the coarse monotonic clock; marks it.
    // Racing threads may both pass: the lock and TakesLook decide.
    bool TakesDropLook(std::uint64_t monotonicSecond)
    {
        if (_droppedLookedAt.load(std::memory_order_relaxed) == monotonicSecond) return false;
        _droppedLookedAt.store(monotonicSecond, std::memory_order_relaxed);
        return true;
    }

    // Under the object's lock: takes this second's look, false when another
    // record took it first or the following has ended.
    bool TakesLook(std::time_t now);

    // The level of a RunInfo.ini that changed since the last read, when it
    // was read whole and has TraceLevel; nothing otherwise. Ends the following
    // when the file has a TraceReload other than 1. Throws std::bad_alloc
    // when memory runs out while the file is read.
    std::optional<int> LookAtRunInfo();

    // The trace file found silent at now: the first such time is kept.
    void NoteSilence(std::time_t now);
    // A record dropped because the trace file is silent, at now.
    void CountSilentDrop(std::time_t now);
    // The records dropped since the file was first found silent, and that
    // time, until the record that tells of them is written: a reopened file
    // whose first write fails again leaves them to the next reopening.
    struct SilentDrops {
        unsigned long long count;
        std::time_t since;
    };
    SilentDrops SilentDropsSoFar() const { return _silentDrops; }
    void ForgetSilentDrops() { _silentDrops = SilentDrops{0, 0}; }

private:
    static bool Same(const platform::PathFacts& a, const platform::PathFacts& b);
    static bool Says(const std::string (&lookups)[2]);

    const std::string _runInfoPath;
    platform::PathFacts _seen;
    bool _following = true;
    // The second of the last look; atomic for the records that test it
    // without the lock, written under it.
    std::atomic<std::time_t> _lookedAt;
    std::atomic<std::uint64_t> _droppedLookedAt{0};
    SilentDrops _silentDrops{0, 0};
};

}  // namespace prelta
