#pragma once

namespace prelta {
namespace platform {
struct RecursiveMutex;
}
}  // namespace prelta

// The trace object's lock, used only inside the library: a recursive lock
// that excludes the other threads of this process (a critical section on
// Windows, a futex-based lock on Linux). An Unlock by a thread that does not
// hold it changes nothing. Misuse is reported by result code, never by
// failure:
//    0  success
//   -1  Create on a wrapper whose mutex already exists
//   -2  Lock or Unlock on a wrapper without a mutex
//   -3  the lock could not be made
//   -4  TryLock while another thread holds it
class CTraceMutex
{
public:
    CTraceMutex();
    ~CTraceMutex();

    CTraceMutex(const CTraceMutex&) = delete;
    CTraceMutex& operator=(const CTraceMutex&) = delete;

    int Create();
    int Lock();
    // Takes the lock only when no other thread holds it, never waiting: safe
    // in a signal handler, whatever the lock's state.
    int TryLock();
    int Unlock();
    // Whether no thread seems to hold the lock, without taking it: for a
    // thread that spins until it is free. False without a mutex.
    bool LooksFree() const;

private:
    friend struct CTraceMutexTestAccess;

    prelta::platform::RecursiveMutex* _handle;  // null until Create made it
};
