// The trace file's system calls on Windows.
#include <windows.h>

#include <new>
#include <string>

#include "platform/Platform.h"
#include "platform/win32/AppendLockWin32.h"
#include "platform/win32/WidePathWin32.h"

namespace prelta::platform {

namespace {

DWORD CreationOf(FileMode mode)
{
    switch (mode) {
        case FileMode::kTruncate:
            return CREATE_ALWAYS;
        case FileMode::kCreateNew:
            return CREATE_NEW;
        default:
            return OPEN_ALWAYS;
    }
}

// nameTaken: whether CREATE_NEW found something of that name, read before
// the lock's release can change the last error.
HANDLE CreateTraceFile(const std::string& path, FileMode mode, bool& nameTaken)
{
    const std::wstring wide = WidePath(path);
    if (wide.empty()) return INVALID_HANDLE_VALUE;
    const std::wstring openable = LengthFreePath(wide);
    // Emptying the file never falls between another process's steps of a write.
    CAppendLock lock;
    const HANDLE handle =
        CreateFileW(openable.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    CreationOf(mode), FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE && mode == FileMode::kCreateNew) {
        const DWORD error = GetLastError();
        nameTaken = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
    }
    return handle;
}

}  // namespace

// A handle that may only append, truncating open included: every WriteFile
// lands at the file's end of that moment, so that several processes writing
// one file, a second start of the host among them, never write over each
// other's lines. Others may read the live file and write to it, as a log
// viewer or shipper does, but not delete it while it is open. The handle is
// not inherited by programs the host starts.
OutputFile OpenFile(const std::string& path, FileMode mode)
{
    OutputFile file;
    HANDLE handle = INVALID_HANDLE_VALUE;
    try {
        handle = CreateTraceFile(path, mode, file.nameTaken);
    } catch (const std::bad_alloc&) {
        return file;  // the path cannot even be spelled: a file that cannot be opened
    }
    if (handle != INVALID_HANDLE_VALUE) file.handle = reinterpret_cast<std::intptr_t>(handle);
    return file;
}

// One WriteFile for the record, under the session's append lock; a short
// write is resumed where it stopped.
bool WriteWhole(const OutputFile& file, const char* data, std::size_t size)
{
    CAppendLock lock;
    while (size > 0) {
        const DWORD chunk = size > MAXDWORD ? MAXDWORD : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!WriteFile(reinterpret_cast<HANDLE>(file.handle), data, chunk, &written, nullptr) ||
            written == 0) {
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

bool CloseFile(const OutputFile& file)
{
    return CloseHandle(reinterpret_cast<HANDLE>(file.handle)) != FALSE;
}

}  // namespace prelta::platform
