// The last byte of a file, on Windows.
#include <windows.h>

#include <new>
#include <string>

#include "platform/Platform.h"
#include "platform/win32/WidePathWin32.h"

namespace prelta::platform {

namespace {

HANDLE OpenToRead(const std::string& path)
{
    const std::wstring wide = WidePath(path);
    if (wide.empty()) return INVALID_HANDLE_VALUE;
    // Sharing write and delete too lets this open succeed beside a writer that itself shares
    // reading; OPEN_EXISTING creates nothing.
    return CreateFileW(LengthFreePath(wide).c_str(), GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

bool EndsPartWayThroughALine(const std::string& path)
{
    HANDLE file = INVALID_HANDLE_VALUE;
    try {
        file = OpenToRead(path);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (file == INVALID_HANDLE_VALUE) return false;
    // The newline stands for an empty file or a failed size query, so both give false.
    char last = '\n';
    LARGE_INTEGER size{};
    if (GetFileSizeEx(file, &size) && size.QuadPart > 0) {
        LARGE_INTEGER lastByte{};
        // A size of 5 puts the last byte at offset 4; an empty file would give -1.
        lastByte.QuadPart = size.QuadPart - 1;
        DWORD got = 0;
        if (!SetFilePointerEx(file, lastByte, nullptr, FILE_BEGIN) ||
            !ReadFile(file, &last, 1, &got, nullptr) || got != 1) {
            // A failed or short read counts as a finished line.
            last = '\n';
        }
    }
    CloseHandle(file);
    return last != '\n';
}

}  // namespace prelta::platform
