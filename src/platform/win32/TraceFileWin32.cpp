// The trace file's system calls on Windows.
#include <windows.h>

#include <new>
#include <string>

#include "platform/Platform.h"
#include "platform/win32/AppendLockWin32.h"
#include "platform/win32/WidePathWin32.h"

namespace prelta::platform {

namespace {

HANDLE AsHandle(const OutputFile& file)
{
    return reinterpret_cast<HANDLE>(file.handle);
}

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

// Opens the file with its append lock, which it keeps while it is open; the
// emptying open itself is made under the lock. For CREATE_NEW, whether it
// found something of that name is read before the lock's release can change
// the last error.
OutputFile CreateTraceFile(const std::string& path, FileMode mode)
{
    OutputFile file;
    const std::wstring wide = WidePath(path);
    if (wide.empty()) return file;
    const std::wstring openable = LengthFreePath(wide);
    file.appendLock = OpenAppendLock(wide);
    HANDLE handle;
    {
        // Emptying the file never falls between another process's steps of a write.
        const CAppendLock lock(file.appendLock);
        handle = CreateFileW(openable.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, CreationOf(mode), FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE && mode == FileMode::kCreateNew) {
            const DWORD error = GetLastError();
            file.nameTaken = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
        }
    }
    if (handle == INVALID_HANDLE_VALUE) {
        file.appendLock = 0;
        return file;
    }
    file.handle = reinterpret_cast<std::intptr_t>(handle);
    return file;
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
    try {
        return CreateTraceFile(path, mode);
    } catch (const std::bad_alloc&) {
        return OutputFile();  // the path cannot even be spelled: a file that cannot be opened
    }
}

// One WriteFile for the record, under the file's append lock; a short write
// is resumed where it stopped.
bool WriteWhole(const OutputFile& file, const char* data, std::size_t size)
{
    const CAppendLock lock(file.appendLock);
    while (size > 0) {
        const DWORD chunk = size > MAXDWORD ? MAXDWORD : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!WriteFile(AsHandle(file), data, chunk, &written, nullptr) || written == 0) {
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

bool CloseFile(const OutputFile& file)
{
    return CloseHandle(AsHandle(file)) != FALSE;
}

}  // namespace prelta::platform
