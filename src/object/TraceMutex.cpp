#include "TraceMutex.h"

#include "platform/Platform.h"

CTraceMutex::CTraceMutex() : _handle(nullptr), _created(false) {}

CTraceMutex::~CTraceMutex()
{
    if (_created) prelta::platform::DestroyMutex(_handle);
}

int CTraceMutex::Create()
{
    if (_created) return -1;
    _handle = prelta::platform::CreateRecursiveMutex();
    if (_handle == nullptr) return -3;
    _created = true;
    return 0;
}

int CTraceMutex::Lock()
{
    if (!_created) return -2;
    prelta::platform::LockMutex(*_handle);
    return 0;
}

int CTraceMutex::TryLock()
{
    if (!_created) return -2;
    return prelta::platform::TryLockMutex(*_handle) ? 0 : -4;
}

int CTraceMutex::Unlock()
{
    if (!_created) return -2;
    prelta::platform::UnlockMutex(*_handle);
    return 0;
}
