// Removing a trace file on Windows.
#include <windows.h>

#include <new>

#include "Platform.h"

namespace prelta::platform {

namespace {

// The path as an extended-length wide path ("\\?\C:\..."), which DeleteFileW
// takes at any length; empty when it cannot be made.
std::wstring ExtendedLengthPath(const std::string& path)
{
    const int length = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
    if (length <= 0) return std::wstring();
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    if (MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, &wide[0], length) != length) {
        return std::wstring();
    }
    const DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (size == 0) return std::wstring();
    std::wstring full(size, L'\0');
    const DWORD fullLength = GetFullPathNameW(wide.c_str(), size, &full[0], nullptr);
    if (fullLength == 0 || fullLength >= size) return std::wstring();
    full.resize(fullLength);
    if (full.compare(0, 2, L"\\\\") == 0) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

bool IsMissing(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

}  // namespace

// DeleteFileA refuses a file that is open without delete sharing, as the
// library's own trace file and most readers' handles are; one that is open
// with it is deleted when its last handle closes. The runtime opens paths
// longer than MAX_PATH that DeleteFileA refuses: those go by their
// extended-length form.
bool RemoveFile(const std::string& path)
{
    if (DeleteFileA(path.c_str())) return true;
    DWORD error = GetLastError();
    if (error == ERROR_FILENAME_EXCED_RANGE) {
        try {
            const std::wstring extended = ExtendedLengthPath(path);
            if (extended.empty()) return false;
            if (DeleteFileW(extended.c_str())) return true;
            error = GetLastError();
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    return IsMissing(error);
}

}  // namespace prelta::platform
