#pragma once

#include <atomic>
#include <cstdint>

namespace prelta::platform {

// Held around every write to a trace file and every open that empties one,
// by the library in all processes of the user's session, so that each write
// lands whole at the file's end. Windows appends atomically through a handle
// that may only append; Wine makes such a write in two steps (find the end,
// then write there), so two processes may write at one offset, or one may
// empty the file between the other's steps.
//
// The lock is a word in memory shared by the session's processes: taking and
// releasing it makes no system call unless another process holds it. A hold
// lasts one write; a lock that stays with one holder for longer than a
// second (its process died or stopped while it held it) is taken over, so
// that a trace call never waits for another process for long. Without the
// shared memory nothing is locked.
// The name of the session's shared memory that holds the lock.
extern const wchar_t kAppendLockName[];

class CAppendLock
{
public:
    CAppendLock();
    // Takes the lock only if it is free, in one attempt that never waits (a
    // crash handler's).
    struct TryOnce {
    };
    explicit CAppendLock(TryOnce);
    ~CAppendLock();

    CAppendLock(const CAppendLock&) = delete;
    CAppendLock& operator=(const CAppendLock&) = delete;

private:
    std::atomic<std::uint64_t>* _word;
    std::uint64_t _held = 0;  // the word as this holder set it; 0 when not held
};

}  // namespace prelta::platform
