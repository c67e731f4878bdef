/*
 * Wraps a platform mutex that exists only once Create succeeds; until then the lock calls return
 * -2 and exclude nothing, which CTraceLock turns into Holds() being false.
 */
#include "TraceMutex.h"

#include "platform/Platform.h"

CTraceMutex::CTraceMutex() : _handle(nullptr) {}

CTraceMutex::~CTraceMutex()
{
    if (_handle != nullptr) prelta::platform::DestroyMutex(_handle);
}

int CTraceMutex::Create()
{
    // Keeps the existing mutex, which a thread may hold; after a failed creation (-3) the handle
    // is still null, so another call tries again.
    if (_handle != nullptr) return -1;
    _handle = prelta::platform::CreateRecursiveMutex();
    return _handle != nullptr ? 0 : -3;
}

int CTraceMutex::Lock()
{
    if (_handle == nullptr) return -2;
    // The mutex is recursive: a thread may lock it again, and owes one Unlock for each Lock.
    prelta::platform::LockMutex(*_handle);
    return 0;
}

int CTraceMutex::TryLock()
{
    if (_handle == nullptr) return -2;
    // -4 means not obtained, so the caller must not unlock.
    return prelta::platform::TryLockMutex(*_handle) ? 0 : -4;
}

int CTraceMutex::Unlock()
{
    if (_handle == nullptr) return -2;
    prelta::platform::UnlockMutex(*_handle);
    return 0;
}

bool CTraceMutex::LooksFree() const
{
    // Only a hint: another thread may take the mutex before the caller acts on the answer.
    return _handle != nullptr && prelta::platform::MutexLooksFree(*_handle);
}
