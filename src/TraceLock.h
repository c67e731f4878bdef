/*
 * Locks in the constructor and unlocks in the destructor, so that early returns and exceptions
 * also release the mutex.
 */
#pragma once

#include "TraceMutex.h"

// Holds a CTraceMutex for one scope.
class CTraceLock
{
public:
    explicit CTraceLock(CTraceMutex& mutex) : _mutex(mutex) { _mutex.Lock(); }
    ~CTraceLock() { _mutex.Unlock(); }

    CTraceLock(const CTraceLock&) = delete;
    CTraceLock& operator=(const CTraceLock&) = delete;

private:
    CTraceMutex& _mutex;
};
