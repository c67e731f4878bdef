// The wide forms of the narrow paths the library opens and removes on Windows.
#include "platform/win32/WidePathWin32.h"

#include <windows.h>

#include <cstring>

#include "text/Utf16Text.h"

namespace prelta::platform {

std::wstring FullPath(const std::wstring& path)
{
    // Given no room, the call returns the size needed with its NUL; on success it returns the
    // length without it, so length >= size below means the path grew between the calls.
    const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) return std::wstring();
    std::wstring full(size, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), size, &full[0], nullptr);
    if (length == 0 || length >= size) return std::wstring();
    full.resize(length);
    return full;
}

std::wstring WidePath(const std::string& path)
{
    if (IsUtf8Path(path)) {
        std::wstring wide;
        AppendUtf16OfUtf8(std::string_view(path.c_str() + 1), wide);
        return wide;
    }
    // The length leaves out the NUL, so none lands in the result; an empty path gives 0, which the
    // call refuses, and comes back empty.
    const int length = static_cast<int>(std::strlen(path.c_str()));
    const int wideLength = MultiByteToWideChar(CP_ACP, 0, path.c_str(), length, nullptr, 0);
    if (wideLength <= 0) return std::wstring();
    std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
    if (MultiByteToWideChar(CP_ACP, 0, path.c_str(), length, &wide[0], wideLength) != wideLength) {
        return std::wstring();
    }
    return wide;
}

std::wstring LengthFreePath(const std::wstring& path)
{
    const std::wstring full = FullPath(path);
    // The full form is measured, since a short relative path can be long under a deep current
    // directory; when FullPath fails, its empty result also returns path unchanged.
    if (full.size() < MAX_PATH || full.compare(0, 4, L"\\\\?\\") == 0 ||
        full.compare(0, 4, L"\\\\.\\") == 0) {
        return path;
    }
    // Tested after the prefixes above, which also start with two backslashes: \\server\share\a
    // becomes \\?\UNC\server\share\a.
    if (full.compare(0, 2, L"\\\\") == 0) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

}  // namespace prelta::platform
