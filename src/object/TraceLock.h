#pragma once

#include "TraceMutex.h"

// Holds a CTraceMutex for one scope, when it has a mutex to hold.
class CTraceLock
{
public:
    explicit CTraceLock(CTraceMutex& mutex) : _mutex(mutex), _holds(mutex.Lock() == 0) {}
    // Holds a mutex that this thread has taken already.
    enum Taken { kTaken };
    CTraceLock(CTraceMutex& mutex, Taken) : _mutex(mutex), _holds(true) {}
    ~CTraceLock()
    {
        if (_holds) _mutex.Unlock();
    }

    CTraceLock(const CTraceLock&) = delete;
    CTraceLock& operator=(const CTraceLock&) = delete;

    // False when the mutex was never made: nothing is excluded then.
    bool Holds() const { return _holds; }

private:
    CTraceMutex& _mutex;
    const bool _holds;
};
