// The platform layer on Windows: the Win32 calls themselves.
#include "platform/Platform.h"

#include <windows.h>

#include <shlobj.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>

#include "config/IniText.h"
#include "platform/win32/ClockWin32.h"
#include "platform/win32/NarrowFolderWin32.h"
#include "platform/win32/RecursiveMutexWin32.h"

namespace prelta::platform {

const char kPathSeparators[] = "\\";
const char* const kOpenPathSeparators = "\\/";
const std::string_view kLineEnd = "\r\n";
const char kPreferredSeparator = '\\';

// A plain backward loop for the one separator: the C runtime has no memrchr.
std::size_t AfterLastPathSeparator(const char* path, std::size_t size)
{
    while (size > 0 && path[size - 1] != kPathSeparators[0]) --size;
    return size;
}

// Best fit would turn "Łukasz" into "Lukasz", which names another folder.
bool ExactAnsiText(const std::wstring& wide, std::string& narrow)
{
    const int wideLength = static_cast<int>(wide.size());
    // The UTF-8 code page spells everything but takes neither flag nor check.
    const UINT codePage = GetACP();
    const bool utf8 = codePage == CP_UTF8;
    const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL* const usedDefaultCheck = utf8 ? nullptr : &usedDefault;
    const int length = WideCharToMultiByte(codePage, flags, wide.data(), wideLength, nullptr, 0,
                                           nullptr, usedDefaultCheck);
    if (length <= 0 || usedDefault) return false;
    std::string text(static_cast<std::size_t>(length), '\0');
    if (WideCharToMultiByte(codePage, flags, wide.data(), wideLength, &text[0], length, nullptr,
                            usedDefaultCheck) != length ||
        usedDefault) {
        return false;
    }
    narrow = text;
    return true;
}

namespace {

// The buffer size of every Win32 text the layer asks for.
constexpr DWORD kBufferSize = MAX_PATH;  // 260

// The longest folder the narrow calls take with room left for a file name of
// 8.3 characters: the limit of CreateDirectoryA.
constexpr std::size_t kLongestNarrowFolder = MAX_PATH - 12 - 1;  // 247

// The executable's path at whatever length Windows gives it.
bool ExecutablePath(std::wstring& path)
{
    constexpr DWORD kLongestPath = 32768;  // the longest Windows takes, NUL included
    for (DWORD size = MAX_PATH;; size = std::min(2 * size, kLongestPath)) {
        std::wstring buffer(size, L'\0');
        const DWORD length = GetModuleFileNameW(nullptr, &buffer[0], size);
        if (length == 0) return false;
        if (length < size) {
            path = buffer.substr(0, length);
            return true;
        }
        if (size == kLongestPath) return false;  // truncated even so
    }
}

// The folder's 8.3 form, where the volume keeps short names; empty otherwise.
std::wstring ShortForm(const std::wstring& folder)
{
    const DWORD size = GetShortPathNameW(folder.c_str(), nullptr, 0);
    if (size == 0) return std::wstring();
    std::wstring buffer(size, L'\0');
    const DWORD length = GetShortPathNameW(folder.c_str(), &buffer[0], size);
    if (length == 0 || length >= size) return std::wstring();
    return buffer.substr(0, length);
}

// wide as a folder path that the narrow calls take, with foldersBelow more
// characters of folders built on it: the ANSI text, when the code page spells
// it and the deepest folder fits. The limit counts characters, as Windows
// does, not the bytes of the ANSI text.
bool NarrowFolderText(const std::wstring& wide, std::size_t foldersBelow, std::string& narrow)
{
    return wide.size() + foldersBelow <= kLongestNarrowFolder && ExactAnsiText(wide, narrow);
}

}  // namespace

// The ANSI text where the code page spells the folder and the folders built on
// it fit, otherwise the short form's; never a path that might name another
// folder.
bool NarrowFolder(const std::wstring& folder, std::size_t foldersBelow, std::string& narrow)
{
    std::string text;
    if (!NarrowFolderText(folder, foldersBelow, text) &&
        !NarrowFolderText(ShortForm(folder), foldersBelow, text)) {
        return false;
    }
    narrow = text;
    return true;
}

bool ExecutableFolder(std::string& folder)
{
    std::wstring executable;
    if (!ExecutablePath(executable)) return false;
    const std::size_t separator = executable.rfind(L'\\');
    if (separator == std::wstring::npos) return false;
    return NarrowFolder(executable.substr(0, separator), 0, folder);
}

bool AppDataFolder(std::string& folder, std::size_t foldersBelow)
{
    wchar_t path[kBufferSize] = {};
    if (!SHGetSpecialFolderPathW(nullptr, path, CSIDL_APPDATA, FALSE)) return false;
    path[kBufferSize - 1] = L'\0';
    return NarrowFolder(path, foldersBelow, folder);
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

void ReadIniStrings(const std::string& iniPath, const char* section, const IniQuery* queries,
                    std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        *queries[i].value =
            ReadIniString(iniPath, section, queries[i].key, queries[i].defaultValue);
    }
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

namespace {

SRWLOCK creationLock = SRWLOCK_INIT;

}  // namespace

void LockCreation()
{
    AcquireSRWLockExclusive(&creationLock);
}

void UnlockCreation()
{
    ReleaseSRWLockExclusive(&creationLock);
}

RecursiveMutex* CreateRecursiveMutex()
{
    auto* mutex = new (std::nothrow) RecursiveMutex;
    if (mutex == nullptr) return nullptr;
    if (!InitializeCriticalSectionAndSpinCount(&mutex->section, kSpinCount)) {
        delete mutex;
        return nullptr;
    }
    return mutex;
}

void LockMutex(RecursiveMutex& mutex)
{
    EnterCriticalSection(&mutex.section);
}

bool TryLockMutex(RecursiveMutex& mutex)
{
    return TryEnterCriticalSection(&mutex.section) != FALSE;
}

// An unlock by a thread that does not hold the lock changes nothing, as a
// kernel mutex refuses it.
void UnlockMutex(RecursiveMutex& mutex)
{
    if (OwnedByThisThread(&mutex.section)) LeaveCriticalSection(&mutex.section);
}

void DestroyMutex(RecursiveMutex* mutex)
{
    DeleteCriticalSection(&mutex->section);
    delete mutex;
}

// The owner is set by the thread that enters and cleared before it leaves.
bool MutexLooksFree(const RecursiveMutex& mutex)
{
    return *static_cast<const volatile HANDLE*>(&mutex.section.OwningThread) == nullptr;
}

void YieldToReadyThread()
{
    SwitchToThread();
}

bool RunInForkChild(void (*)())
{
    return true;
}

// The tick count, which Windows (and Wine) keep in memory shared with every
// process: a few ns, where the system time takes over 100 under Wine.
std::uint64_t CoarseMonotonicSeconds()
{
    return GetTickCount64() / 1000;
}

// The system clock as the seconds since 1970, without the C runtime's time(),
// which asks for the time-zone information on every call. The clock of the
// system's tick, which Windows reads from memory it shares with every process
// and which every Windows the DLL runs on has; a second-resolution stamp needs
// no finer one.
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

void PrepareLocalTime()
{
    LocalTime(CurrentTime());
    PrepareClockTime();
}

}  // namespace prelta::platform
