// Under Wine, kernel32 exports wine_get_unix_file_name, which gives the Unix
// path of a Windows path; Windows itself has no such function.
#include <windows.h>

#include <string>

#include "PathOnThisMachine.h"

namespace {

using UnixFileNameFunction = char*(__cdecl*)(const wchar_t*);

// Null means the export is absent, as on Windows; the caller then returns its path as it is.
UnixFileNameFunction WineUnixFileName()
{
    const HMODULE kernel32 = GetModuleHandleA("kernel32.dll");
    if (kernel32 == nullptr) return nullptr;
    return reinterpret_cast<UnixFileNameFunction>(
        reinterpret_cast<void*>(GetProcAddress(kernel32, "wine_get_unix_file_name")));
}

std::wstring WideFromAnsi(const std::string& text)
{
    // Length -1 makes the size count the closing NUL: for "C:\a" it is 5, and the string is cut to
    // 4 after the second call.
    const int size = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    if (size <= 0) return std::wstring();
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &wide[0], size);
    wide.resize(static_cast<std::size_t>(size - 1));
    return wide;
}

}  // namespace

std::string PathOnThisMachine(const std::string& path)
{
    const UnixFileNameFunction unixFileName = WineUnixFileName();
    if (unixFileName == nullptr) return path;
    char* unixPath = unixFileName(WideFromAnsi(path).c_str());
    if (unixPath == nullptr) return path;
    std::string result(unixPath);
    // Wine allocates the path on the process heap, so it is freed there, once result holds a copy.
    HeapFree(GetProcessHeap(), 0, unixPath);
    return result;
}
