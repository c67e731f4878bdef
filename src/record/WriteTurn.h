#pragma once

#include <atomic>
#include <cstddef>

#include "TraceMutex.h"

// Group commit on the record path. A record whose thread finds the trace
// object's lock held is queued, its line drafted, and its thread waits; the
// thread that next holds the lock writes the queued records with its own in
// one write, then lets their threads go on. So records of threads that arrive
// together share the cost of one system call, and each Traceout still returns
// only after the write that carried its line.
//
// Nobody hands the lock over: the first thread that queues behind a write
// spins on its record and on the lock, the others on their records alone,
// each letting a ready thread run now and then; the one that finds the lock
// free takes it and writes the batch itself, and a waiter whose spin ends
// sleeps in the lock as any thread would. A thread that holds the lock
// writes one batch at most (its own record and up to kMostRecords - 1 queued
// ones) and lets go; a record left in the queue is written by the next
// holder or by its own thread.
//
// The queue is the process's, as the trace object is: the records that
// arrived, newest first, in one word, and those a holder moved out of it and
// no batch took yet, oldest first. The records and their drafts stay on their
// threads' stacks: nothing is allocated per record.
namespace prelta {

class CRecordDraft;

// A record on its way to the file, on its thread's stack. Its fields are set
// as it is queued, or taken into a batch by its own thread.
struct QueuedRecord {
    CRecordDraft* draft;
    int level;
    QueuedRecord* next;
    // Set by the holder that took the record into its batch, while the
    // record's thread spins on it.
    std::atomic<int> outcome;
};

// The records one holder writes, oldest first, its own among them.
struct RecordBatch {
    static constexpr std::size_t kMostRecords = 16;

    QueuedRecord* records[kMostRecords];
    std::size_t count;
};

// One Traceout's turn at the file, for a record that found the lock held or
// records queued: it waits in the queue, or writes a batch; its end, also
// when its thread unwinds (a cancelled write, pthread_exit from a signal
// handler), lets go of the lock and of every record it took, and takes its
// own record out of the queue, so that no other thread is left waiting or
// reading a gone record. A record that finds the lock free and nothing
// queued needs none: it pays one take and one release, as without the queue.
class CWriteTurn
{
public:
    // taken: what lock.TryLock() returned, just before.
    CWriteTurn(CTraceMutex& lock, int taken, CRecordDraft& draft, int level)
        : _lock(lock), _taken(taken), _holds(taken == 0), _alone(true)
    {
        _own.draft = &draft;
        _own.level = level;
    }
    ~CWriteTurn()
    {
        if (!_alone) {
            Finish();
        } else if (_holds) {
            _lock.Unlock();
        }
    }

    CWriteTurn(const CWriteTurn&) = delete;
    CWriteTurn& operator=(const CWriteTurn&) = delete;

    // Whether this thread writes: it holds the lock, or the object has none.
    // False when another thread's write carried its record. A thread that
    // found the lock held waits here, in the queue.
    bool Writes() { return _holds || Contend(); }
    // Whether records of other threads are queued: then they are taken with
    // this thread's own into Batch(), at most RecordBatch::kMostRecords, and
    // this thread writes them all. Once, by a thread that writes.
    bool TakesBatch()
    {
        if (_alone && !QueueHasRecords()) return false;
        return TakeBatch();
    }
    const RecordBatch& Batch() const { return _batch; }
    // Adds the records that arrived since, while the batch has room: the
    // writer asks just before it writes. False when none came.
    bool TakeLate();
    // The batch's first count records are written, or dropped: their threads
    // go on, and the turn never touches them again.
    void Release(std::size_t count);

    // Whether records of other threads wait in the queue; a look, for a thread
    // that holds the lock.
    static bool QueueHasRecords();

private:
    bool Contend();
    void Await();
    void Hold();
    bool TakeBatch();
    bool TakeArrivalsInto(std::size_t most);
    void ReleaseUpTo(std::size_t count, int outcome);
    void Finish();

    // Set where they are first needed: a thread that finds the lock free
    // sets only the first ones.
    CTraceMutex& _lock;
    int _taken;
    bool _holds;
    // Neither queued nor holding records of others: the end only lets go of
    // the lock.
    bool _alone;
    bool _writes;
    bool _queued;
    bool _writesBatch;
    QueuedRecord _own;
    RecordBatch _batch;
    std::size_t _released;
};

// Arranges that the child of a fork(), whose other threads are gone, finds
// the queue empty; false when that cannot be arranged.
bool PrepareRecordQueue();

}  // namespace prelta
