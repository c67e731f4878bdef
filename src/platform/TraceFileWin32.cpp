// The trace file's system calls on Windows.
#include <windows.h>

#include <cstring>
#include <new>
#include <string>

#include "AppendLockWin32.h"
#include "Platform.h"

namespace prelta::platform {

namespace {

// path in UTF-16 as the narrow file calls read it, in the ANSI code page;
// empty when it cannot be converted. The path ends at its first NUL, as it
// does for them.
std::wstring WidePath(const std::string& path)
{
    const int length = static_cast<int>(std::strlen(path.c_str()));
    const int wideLength = MultiByteToWideChar(CP_ACP, 0, path.c_str(), length, nullptr, 0);
    if (wideLength <= 0) return std::wstring();
    std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
    if (MultiByteToWideChar(CP_ACP, 0, path.c_str(), length, &wide[0], wideLength) != wideLength) {
        return std::wstring();
    }
    return wide;
}

// The full form of path.
std::wstring FullPath(const std::wstring& path)
{
    const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) return std::wstring();
    std::wstring full(size, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), size, &full[0], nullptr);
    if (length == 0 || length >= size) return std::wstring();
    full.resize(length);
    return full;
}

// path in a form that CreateFileW opens at any length. A path that is too long
// for its usual form becomes its full form behind "\\?\" ("\\?\UNC\" for a
// share), which lifts the length limit; such a path is taken as it is, so it
// is made full, with its separators, "." and ".." resolved, first.
std::wstring OpenablePath(const std::wstring& path)
{
    const std::wstring full = FullPath(path);
    if (full.size() < MAX_PATH || full.compare(0, 4, L"\\\\?\\") == 0 ||
        full.compare(0, 4, L"\\\\.\\") == 0) {
        return path;
    }
    if (full.compare(0, 2, L"\\\\") == 0) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

HANDLE CreateTraceFile(const std::string& path, FileMode mode)
{
    const std::wstring wide = WidePath(path);
    if (wide.empty()) return INVALID_HANDLE_VALUE;
    const std::wstring openable = OpenablePath(wide);
    // Emptying the file never falls between another process's steps of a write.
    CAppendLock lock;
    return CreateFileW(openable.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, mode == FileMode::kTruncate ? CREATE_ALWAYS : OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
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
        handle = CreateTraceFile(path, mode);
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
