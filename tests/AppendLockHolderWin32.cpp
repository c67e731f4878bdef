// A process that takes a trace file's append lock and keeps it until it is
// terminated, as a process killed inside a write does:
//   append_lock_holder.exe PATH EVENT
// sets the named event EVENT once it holds the lock of the file at PATH.
#include <windows.h>

#include <string>

#include "platform/win32/AppendLockWin32.h"

int main(int argc, char** argv)
{
    if (argc != 3) return 2;
    const std::string path(argv[1]);
    const std::string event(argv[2]);
    const std::intptr_t appendLock =
        prelta::platform::OpenAppendLock(std::wstring(path.begin(), path.end()));
    const prelta::platform::CAppendLock lock(appendLock);
    if (!lock.Holds()) return 1;
    const HANDLE held = OpenEventA(EVENT_MODIFY_STATE, FALSE, event.c_str());
    if (held == nullptr || !SetEvent(held)) return 1;
    Sleep(INFINITE);
    return 0;
}
