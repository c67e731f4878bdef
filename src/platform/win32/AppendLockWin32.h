#pragma once

#include <cstdint>
#include <string>

namespace prelta::platform {

// The lock of one trace file, held around every write to it and every open
// that empties it, by the library in all processes of the user's session, so
// that each write lands whole at the file's end. Windows appends atomically
// through a handle that may only append; Wine makes such a write in two steps
// (find the end, then write there), so two processes may write at one offset,
// or one may empty the file between the other's steps.
//
// It is a named mutex of the session, named after the file's full path, so
// processes writing different files never meet. A waiter sleeps in the
// system. When a holder's process dies, even inside a write, the system hands
// the mutex to one waiter at once and says it was abandoned; a holder that is
// stopped but alive is waited for at most kLongestAppendWait milliseconds, after
// which the write goes ahead unlocked, so a trace call never waits for another
// process for long. Without the mutex (the system could not make it) nothing
// is locked.
constexpr unsigned long kLongestAppendWait = 1000;

// The lock of the file at path, as a handle to close with CloseAppendLock; 0
// when there is none. A path the system cannot make full is named as given.
std::intptr_t OpenAppendLock(const std::wstring& path);
void CloseAppendLock(std::intptr_t lock);

// The name of the lock of the file at the full path given, in the session's
// namespace: the same for every spelling of the path that differs only in case.
std::wstring AppendLockName(const std::wstring& fullPath);

// Holds a file's lock for one scope: around one write, or one batch of lines
// written together.
class CAppendLock
{
public:
    // Waits for the lock, at most kLongestAppendWait.
    explicit CAppendLock(std::intptr_t lock);
    // Takes the lock only if it is free or abandoned, never waiting: for code
    // that must not block, such as a crash handler.
    struct TryOnce {
    };
    CAppendLock(std::intptr_t lock, TryOnce);
    ~CAppendLock();

    CAppendLock(const CAppendLock&) = delete;
    CAppendLock& operator=(const CAppendLock&) = delete;

    // Whether this holder has the lock (false without one, or after a wait
    // that gave up).
    bool Holds() const { return _held; }

private:
    std::intptr_t _lock;
    bool _held;
};

}  // namespace prelta::platform
