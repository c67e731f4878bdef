// The platform layer on Windows: the Win32 calls themselves.
#include "Platform.h"

#include <windows.h>

#include <shlobj.h>

#include <algorithm>
#include <new>

#include "IniText.h"

namespace prelta::platform {

const char kPathSeparators[] = "\\";
const char kLineEnd[] = "\r\n";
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

std::string ReadIniString(const std::string& iniPath, const char* section, const char* key,
                          const char* defaultValue)
{
    // An empty name would make Windows search win.ini in the Windows folder;
    // no file gives what an empty file gives.
    if (iniPath.empty()) return LookupIniValue("", section, key, defaultValue);
    char value[kBufferSize] = {};
    const DWORD length =
        GetPrivateProfileStringA(section, key, defaultValue, value, kBufferSize, iniPath.c_str());
    value[kBufferSize - 1] = '\0';
    return std::string(value, std::min<DWORD>(length, kBufferSize - 1));
}

namespace {

// How often a thread that finds the lock held looks again before it sleeps:
// a record holds it for about one WriteFile.
constexpr DWORD kSpinCount = 4000;

// Seconds from 1601-01-01, where FILETIME counts from, to 1970-01-01.
constexpr unsigned long long kUnixEpochInFileTimeSeconds = 11644473600ULL;
constexpr unsigned long long kFileTimeTicksPerSecond = 10000000ULL;

bool OwnedByThisThread(CRITICAL_SECTION* section)
{
    return section->OwningThread ==
           reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(GetCurrentThreadId()));
}

}  // namespace

// A critical section: owned by one thread at a time, entered again by its
// owner, handed to a waiter on release, all within the process and without a
// system call while there is no contention. Unlike a kernel mutex it spins
// before it sleeps.
void* CreateRecursiveMutex()
{
    auto* section = new (std::nothrow) CRITICAL_SECTION;
    if (section == nullptr) return nullptr;
    if (!InitializeCriticalSectionAndSpinCount(section, kSpinCount)) {
        delete section;
        return nullptr;
    }
    return section;
}

void LockMutex(void* mutex)
{
    EnterCriticalSection(static_cast<CRITICAL_SECTION*>(mutex));
}

// An unlock by a thread that does not hold the lock changes nothing, as a
// kernel mutex refuses it.
void UnlockMutex(void* mutex)
{
    auto* section = static_cast<CRITICAL_SECTION*>(mutex);
    if (OwnedByThisThread(section)) LeaveCriticalSection(section);
}

void DestroyMutex(void* mutex)
{
    auto* section = static_cast<CRITICAL_SECTION*>(mutex);
    DeleteCriticalSection(section);
    delete section;
}

// The system clock as the seconds since 1970, without the C runtime's time(),
// which asks for the time-zone information on every call.
std::time_t CurrentTime()
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const unsigned long long ticks =
        (static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    return static_cast<std::time_t>(ticks / kFileTimeTicksPerSecond - kUnixEpochInFileTimeSeconds);
}

std::tm LocalTime(std::time_t time)
{
    std::tm local{};
    localtime_s(&local, &time);
    return local;
}

}  // namespace prelta::platform
