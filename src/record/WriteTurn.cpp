#include "record/WriteTurn.h"

#include "TraceMutex.h"
#include "platform/CpuRelax.h"
#include "platform/Platform.h"
#include "record/RecordLine.h"

namespace prelta {

namespace {

// A queued record's outcome.
constexpr int kQueued = 0;
constexpr int kWritten = 1;   // its line went out with another thread's batch, or was dropped
constexpr int kTryAgain = 2;  // taken by a holder that unwound before it wrote the line
constexpr int kLeads = 3;     // still queued, and now its thread watches the lock
// What a waiter's spin ended with, beside the outcomes.
constexpr int kLockTaken = 4;
constexpr int kSpunOut = 5;

// The most arrivals a holder takes in without linking them anew.
constexpr std::size_t kMostWalked = 64;

// About as long as a few writes: most waits end within the spin, and a longer
// one (a slow disk, a holder that lost its processor) sleeps in the lock.
constexpr int kSpins = 2000;
// Every so many spins a waiter lets a thread that is ready run in its place:
// with more writing threads than processors, sixteen waiters spinning on two
// processors kept the holder from running (under Wine 3.4 times the time per
// record of the library before shared writes).
constexpr int kSpinsBetweenYields = 32;

struct RecordQueue {
    std::atomic<QueuedRecord*> arrived{nullptr};
    // The lock holder's alone: taken from arrived, oldest first.
    QueuedRecord* pending = nullptr;
    QueuedRecord* lastPending = nullptr;
    // Whether a batch is being written. A record that its thread makes while
    // it writes one (from a signal handler) goes out on its own, so that it
    // never writes over the lines of the batch it interrupted.
    bool writing = false;
};

RecordQueue queue;

// Queues record; true when no record was queued before it since a holder
// last took the arrivals, so that its thread leads them: only a leader
// watches the lock, the others watch their records alone.
bool Enqueue(QueuedRecord& record)
{
    QueuedRecord* newest = queue.arrived.load(std::memory_order_relaxed);
    do {
        record.next = newest;
    } while (!queue.arrived.compare_exchange_weak(newest, &record, std::memory_order_release,
                                                  std::memory_order_relaxed));
    return newest == nullptr;
}

void AppendPending(QueuedRecord* record)
{
    record->next = nullptr;
    if (queue.lastPending != nullptr) {
        queue.lastPending->next = record;
    } else {
        queue.pending = record;
    }
    queue.lastPending = record;
}

// Under the lock: moves the records of the chain, newest first, behind the
// pending ones, oldest first.
void AppendChain(QueuedRecord* newest)
{
    QueuedRecord* oldestFirst = nullptr;
    for (QueuedRecord* record = newest; record != nullptr;) {
        QueuedRecord* const older = record->next;
        record->next = oldestFirst;
        oldestFirst = record;
        record = older;
    }
    if (oldestFirst == nullptr) return;
    if (queue.lastPending != nullptr) {
        queue.lastPending->next = oldestFirst;
    } else {
        queue.pending = oldestFirst;
    }
    queue.lastPending = newest;
}

QueuedRecord* TakeArrived()
{
    if (queue.arrived.load(std::memory_order_relaxed) == nullptr) return nullptr;
    return queue.arrived.exchange(nullptr, std::memory_order_acquire);
}

// Under the lock: moves the records that arrived behind the pending ones.
void TakeArrivals()
{
    AppendChain(TakeArrived());
}

// A record left queued gets a thread that watches the lock for it.
void LeadPending()
{
    if (queue.pending != nullptr) queue.pending->outcome.store(kLeads, std::memory_order_relaxed);
}

QueuedRecord* TakePending()
{
    QueuedRecord* const first = queue.pending;
    queue.pending = first->next;
    if (queue.pending == nullptr) queue.lastPending = nullptr;
    return first;
}

// Under the lock: takes record out of the queue, wherever it is.
void Unlink(QueuedRecord& record)
{
    TakeArrivals();
    QueuedRecord* previous = nullptr;
    for (QueuedRecord* at = queue.pending; at != nullptr; previous = at, at = at->next) {
        if (at != &record) continue;
        if (previous != nullptr) {
            previous->next = at->next;
        } else {
            queue.pending = at->next;
        }
        if (queue.lastPending == at) queue.lastPending = previous;
        return;
    }
}

// Waits until another thread's batch carried the record, or, while the
// thread leads, the lock looks free and the thread took it, or the spin is
// over. Out of line and without clean-ups, so that a thread that unwinds
// from the middle of the spin does so through a function of its own, not
// from the middle of its caller's.
[[gnu::noinline]] int AwaitOutcome(CTraceMutex& lock, const QueuedRecord& record, bool leads)
{
    for (int spin = 0; spin < kSpins; ++spin) {
        const int outcome = record.outcome.load(std::memory_order_acquire);
        if (outcome == kLeads) {
            leads = true;
        } else if (outcome != kQueued) {
            return outcome;
        }
        if (leads && lock.LooksFree() && lock.TryLock() == 0) return kLockTaken;
        if (spin % kSpinsBetweenYields == kSpinsBetweenYields - 1) {
            platform::YieldToReadyThread();
        } else {
            platform::CpuRelax();
        }
    }
    return kSpunOut;
}

void ClearQueueInForkChild()
{
    queue.arrived.store(nullptr, std::memory_order_relaxed);
    queue.pending = nullptr;
    queue.lastPending = nullptr;
    queue.writing = false;
}

}  // namespace

bool CWriteTurn::QueueHasRecords()
{
    return queue.pending != nullptr || queue.arrived.load(std::memory_order_relaxed) != nullptr;
}

// Out of line, and never taken for a call that cannot throw (its wait may be
// left by unwinding), so that the record path keeps its clean-ups for it.
[[gnu::noinline]] bool CWriteTurn::Contend()
{
    _queued = false;
    _writesBatch = false;
    _batch.count = 0;
    _released = 0;
    if (_taken == -2) return _writes = true;  // no lock: nothing excluded, nobody to queue behind
    _alone = false;
    _writes = false;
    Await();
    return _writes;
}

void CWriteTurn::Await()
{
    _own.outcome.store(kQueued, std::memory_order_relaxed);
    const bool leads = Enqueue(_own);
    _queued = true;
    const int outcome = AwaitOutcome(_lock, _own, leads);
    if (outcome == kWritten) {
        _queued = false;
        return;
    }
    if (outcome == kTryAgain) {
        _queued = false;
        _lock.Lock();
    } else if (outcome == kSpunOut) {
        _lock.Lock();
    }
    Hold();
}

// The lock is this thread's now: whoever took the record before has let it
// go, so its outcome holds still.
void CWriteTurn::Hold()
{
    _holds = true;
    const int outcome = _own.outcome.load(std::memory_order_acquire);
    if (outcome == kWritten || outcome == kTryAgain) _queued = false;
    _writes = outcome != kWritten;
}

[[gnu::noinline]] void CWriteTurn::Finish()
{
    if (!_holds && _queued) {
        // Unwinding while it waits: its record must leave the queue before
        // its stack does.
        _lock.Lock();
        _holds = true;
        const int outcome = _own.outcome.load(std::memory_order_acquire);
        if (outcome == kWritten || outcome == kTryAgain) _queued = false;
    }
    if (!_holds) return;
    ReleaseUpTo(_batch.count, kTryAgain);
    if (_queued) Unlink(_own);
    if (_writesBatch) queue.writing = false;
    _lock.Unlock();
}

bool CWriteTurn::TakeBatch()
{
    if (!_holds || queue.writing) return false;  // no lock: nothing queued
    if (_alone) {
        _alone = false;
        _queued = false;
        _writesBatch = false;
        _batch.count = 0;
        _released = 0;
    }
    // The oldest first, with room kept for its own record unless it is
    // among them.
    bool ownTaken = false;
    while (queue.pending != nullptr && _batch.count + 1 < RecordBatch::kMostRecords) {
        QueuedRecord* const record = TakePending();
        if (record == &_own) ownTaken = true;
        record->draft->Prefetch();
        _batch.records[_batch.count++] = record;
    }
    if (TakeArrivalsInto(RecordBatch::kMostRecords - (ownTaken ? 0 : 1))) ownTaken = true;
    if (!ownTaken) {
        if (_queued) Unlink(_own);
        _batch.records[_batch.count++] = &_own;
    }
    _queued = false;
    LeadPending();
    queue.writing = _writesBatch = true;
    return true;
}

bool CWriteTurn::TakeLate()
{
    if (!_holds || _batch.count == RecordBatch::kMostRecords ||
        queue.arrived.load(std::memory_order_relaxed) == nullptr) {
        return false;
    }
    const std::size_t before = _batch.count;
    TakeArrivalsInto(RecordBatch::kMostRecords);
    LeadPending();
    return _batch.count > before;
}

// Moves the arrivals, oldest first, into the batch while it has fewer than
// most records, and the rest behind the pending ones; true when its own
// record was among those taken. Each record's draft is asked for as the walk
// meets it (CRecordDraft::Prefetch), as the pending ones' are as they are
// taken, so that the drafts are on their way before the writer copies their
// lines. The arrivals are only read, not linked anew,
// unless they are many or some are left over: the records are on other
// threads' stacks, and every write to them is a cache line that moves
// between processors.
bool CWriteTurn::TakeArrivalsInto(std::size_t most)
{
    QueuedRecord* walked[kMostWalked];
    std::size_t walkedCount = 0;
    QueuedRecord* const newest = TakeArrived();
    for (QueuedRecord* record = newest; record != nullptr; record = record->next) {
        if (walkedCount == kMostWalked) {
            walkedCount = 0;
            AppendChain(newest);
            break;
        }
        record->draft->Prefetch();
        walked[walkedCount++] = record;
    }
    bool ownTaken = false;
    while (walkedCount > 0 && _batch.count < most) {
        QueuedRecord* const record = walked[--walkedCount];
        if (record == &_own) ownTaken = true;
        _batch.records[_batch.count++] = record;
    }
    while (walkedCount > 0) AppendPending(walked[--walkedCount]);
    return ownTaken;
}

void CWriteTurn::Release(std::size_t count)
{
    ReleaseUpTo(count, kWritten);
}

// Gives the records of the batch up to count, but its own, their outcome.
void CWriteTurn::ReleaseUpTo(std::size_t count, int outcome)
{
    for (std::size_t i = _released; i < count; ++i) {
        if (_batch.records[i] != &_own) {
            _batch.records[i]->outcome.store(outcome, std::memory_order_release);
        }
    }
    _released = count;
}

// A flag rather than a function's static, whose guard would bring in the
// threading runtime on Windows. Objects are made one at a time, under the
// creation lock.
bool PrepareRecordQueue()
{
    static std::atomic<bool> prepared{false};
    if (!prepared.load(std::memory_order_acquire) &&
        platform::RunInForkChild(ClearQueueInForkChild)) {
        prepared.store(true, std::memory_order_release);
    }
    return prepared.load(std::memory_order_acquire);
}

}  // namespace prelta
