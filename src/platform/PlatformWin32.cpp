// The platform layer on Windows: the Win32 calls themselves.
#include "Platform.h"

#include <windows.h>

#include <shlobj.h>

#include <algorithm>
#include <cstdint>

#include "IniText.h"

namespace prelta::platform {

const char kPathSeparators[] = "\\";
const char kPreferredSeparator = '\\';

namespace {

// The buffer size of every Win32 text the layer asks for.
constexpr DWORD kBufferSize = MAX_PATH;  // 260

}  // namespace

bool ExecutableFolder(std::string& folder)
{
    char path[kBufferSize];
    const DWORD length = GetModuleFileNameA(nullptr, path, kBufferSize);
    // A truncated path may carry no NUL; it names no folder of ours either.
    path[kBufferSize - 1] = '\0';
    if (length == 0 || length >= kBufferSize) return false;
    const std::string executable(path, length);
    folder = executable.substr(0, executable.rfind('\\'));
    return true;
}

bool AppDataFolder(std::string& folder)
{
    char path[kBufferSize] = {};
    if (!SHGetSpecialFolderPathA(nullptr, path, CSIDL_APPDATA, FALSE)) return false;
    path[kBufferSize - 1] = '\0';
    folder = path;
    return true;
}

namespace {

// Whether the file at path holds more than kMaxIniFileSize bytes. The system's
// lookup would read the whole of such a file (Wine takes its size modulo 4 GiB),
// so it reads as a missing file instead, as on every platform.
bool IsBeyondIniFileSize(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return false;
    const std::uint64_t size = (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
    return size > kMaxIniFileSize;
}

}  // namespace

std::string ReadIniString(const std::string& iniPath, const char* section, const char* key,
                          const char* defaultValue)
{
    // An empty name would make Windows search win.ini in the Windows folder;
    // no file gives what an empty file gives.
    if (iniPath.empty() || IsBeyondIniFileSize(iniPath)) {
        return LookupIniValue("", section, key, defaultValue);
    }
    char value[kBufferSize] = {};
    const DWORD length =
        GetPrivateProfileStringA(section, key, defaultValue, value, kBufferSize, iniPath.c_str());
    value[kBufferSize - 1] = '\0';
    return std::string(value, std::min<DWORD>(length, kBufferSize - 1));
}

void* CreateRecursiveMutex()
{
    // Unnamed and not initially owned; a Win32 mutex may be taken again by
    // its owner, which must release it as often.
    return CreateMutexA(nullptr, FALSE, nullptr);
}

void LockMutex(void* mutex)
{
    WaitForSingleObject(static_cast<HANDLE>(mutex), INFINITE);
}

bool TryLockMutex(void* mutex)
{
    return WaitForSingleObject(static_cast<HANDLE>(mutex), 0) == WAIT_OBJECT_0;
}

void UnlockMutex(void* mutex)
{
    ReleaseMutex(static_cast<HANDLE>(mutex));
}

void DestroyMutex(void* mutex)
{
    CloseHandle(static_cast<HANDLE>(mutex));
}

std::tm LocalTime(std::time_t time)
{
    std::tm local{};
    localtime_s(&local, &time);
    return local;
}

}  // namespace prelta::platform
