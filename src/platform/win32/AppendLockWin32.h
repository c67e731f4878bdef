#pragma once

#include <cstddef>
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
// It is a word in memory shared by the session's processes: one table of
// words for all trace files, each file's word at the place of its full
// path's hash, so that opening a file makes no system object. Two files whose
// paths meet at one word only take turns at their writes; taking and
// releasing the word makes no system call while it is free.
// The word holds the holder's process id and a count of takes, which tells
// many short holds by one process from one long one. A waiter spins briefly,
// then sleeps a millisecond at a time; it checks whether the holder's
// process still runs, so that a holder that died, even inside a write, is
// taken over within milliseconds. A holder that is alive but stopped is
// waited for at most kLongestAppendWait milliseconds, then taken over, so a
// trace call never waits for another process for long. Without the shared
// memory (the system could not make it) nothing is locked.
constexpr unsigned long kLongestAppendWait = 1000;

// The table's words, each in a cache line of its own: 128 KiB of shared
// memory, opened at the first file and kept until the DLL is unloaded.
constexpr std::size_t kAppendLockSlots = 2048;
constexpr std::size_t kAppendLockSlotBytes = 64;
constexpr std::size_t kAppendLockTableBytes = kAppendLockSlots * kAppendLockSlotBytes;

// The lock of the file at path, a place in the table that needs no closing;
// 0 when there is none. A path the system cannot make full is placed as given.
std::intptr_t OpenAppendLock(const std::wstring& path);

// The name of the table's mapping, in the session's namespace, and the place
// in it of the word of the file at the full path given: the same for every
// spelling of the path that differs only in case.
const wchar_t* AppendLockTableName();
std::size_t AppendLockSlot(const std::wstring& fullPath);

// Frees the table when the DLL is unloaded, after the trace file was closed.
void ReleaseAppendLocksAtUnload();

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
    bool Holds() const { return _held != 0; }

private:
    void* _word;
    std::uint64_t _held;  // the word as this holder set it; 0 when not held
};

}  // namespace prelta::platform
