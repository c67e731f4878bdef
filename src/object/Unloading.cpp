// CPreltaTrace when the library is unloaded: the part of the class that the
// platforms' unload hooks (platform/*/Unload*.cpp) call.
#include "object/Unloading.h"

#include "PreltaTrace.h"

void CPreltaTraceUnloading::ReleaseObject()
{
    CPreltaTrace::destroy();
}

void CPreltaTraceUnloading::CloseFile()
{
    CPreltaTrace* const object = CPreltaTrace::_instance.load(std::memory_order_acquire);
    if (object == nullptr) return;
    // A thread of an exiting process may hold the lock for good (a write to a
    // pipe nobody reads): the file is then left as it is, for the system.
    if (object->_fileLock.TryLock() != 0) return;
    object->Silence();
    object->_fileLock.Unlock();
}
