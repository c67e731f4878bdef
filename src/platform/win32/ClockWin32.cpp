// The clock to the millisecond and the local time with its offset on Windows.
#include <windows.h>

#include <atomic>

#include "platform/Platform.h"
#include "platform/win32/ClockWin32.h"

namespace prelta::platform {

namespace {

// Seconds from 1601-01-01, where FILETIME counts from, to 1970-01-01.
constexpr long long kUnixEpochInFileTimeSeconds = 11644473600LL;
constexpr long long kFileTimeTicksPerSecond = 10000000LL;
constexpr long long kFileTimeTicksPerMillisecond = 10000LL;

using SystemClock = void(WINAPI*)(LPFILETIME);

// GetSystemTimePreciseAsFileTime where the system has it (Windows 8 on),
// which follows the system time to the microsecond; Windows 7 has only
// GetSystemTimeAsFileTime, whose time moves with the timer tick (1 to
// 16 ms). Looked up once, at start-up, before any lock: the lookup may wait
// for the loader lock.
std::atomic<SystemClock> systemClock{GetSystemTimeAsFileTime};

long long TicksOf(const FILETIME& time)
{
    return static_cast<long long>((static_cast<unsigned long long>(time.dwHighDateTime) << 32) |
                                  time.dwLowDateTime);
}

FILETIME FileTimeOf(long long ticks)
{
    const auto value = static_cast<unsigned long long>(ticks);
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(value & 0xFFFFFFFFu);
    time.dwHighDateTime = static_cast<DWORD>(value >> 32);
    return time;
}

std::tm BrokenDown(const SYSTEMTIME& time)
{
    std::tm broken{};
    broken.tm_year = time.wYear - 1900;
    broken.tm_mon = time.wMonth - 1;
    broken.tm_mday = time.wDay;
    broken.tm_hour = time.wHour;
    broken.tm_min = time.wMinute;
    broken.tm_sec = time.wSecond;
    broken.tm_wday = time.wDayOfWeek;
    return broken;
}

}  // namespace

ClockTime CurrentClockTime()
{
    FILETIME now;
    systemClock.load(std::memory_order_relaxed)(&now);
    const long long ticks = TicksOf(now);
    return {static_cast<std::time_t>(ticks / kFileTimeTicksPerSecond - kUnixEpochInFileTimeSeconds),
            static_cast<int>(ticks % kFileTimeTicksPerSecond / kFileTimeTicksPerMillisecond)};
}

// The system's own conversion with the zone that GetTimeZoneInformation
// gives, including its rule for summer time in the year of time; the offset
// is the distance between the local and the UTC time. A time the system
// cannot convert is given as UTC.
ZonedTime LocalTimeWithOffset(std::time_t time)
{
    const long long utcTicks =
        (static_cast<long long>(time) + kUnixEpochInFileTimeSeconds) * kFileTimeTicksPerSecond;
    const FILETIME utcFile = FileTimeOf(utcTicks);
    SYSTEMTIME utc;
    SYSTEMTIME local;
    FILETIME localFile;
    if (!FileTimeToSystemTime(&utcFile, &utc)) return {std::tm{}, 0};
    if (!SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local) ||
        !SystemTimeToFileTime(&local, &localFile)) {
        return {BrokenDown(utc), 0};
    }
    const long long offsetTicks = TicksOf(localFile) - utcTicks;
    return {BrokenDown(local), static_cast<int>(offsetTicks / kFileTimeTicksPerSecond)};
}

void PrepareClockTime()
{
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    const FARPROC precise =
        kernel != nullptr ? GetProcAddress(kernel, "GetSystemTimePreciseAsFileTime") : nullptr;
    if (precise != nullptr) {
        systemClock.store(reinterpret_cast<SystemClock>(reinterpret_cast<void*>(precise)),
                          std::memory_order_relaxed);
    }
    LocalTimeWithOffset(CurrentClockTime().seconds);
}

}  // namespace prelta::platform
