// The clock on POSIX systems.
#include <time.h>

#include <ctime>

#include "platform/Platform.h"

namespace prelta::platform {

namespace {

constexpr long kNanosecondsPerMillisecond = 1000000;

}  // namespace

std::uint64_t CoarseMonotonicSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return static_cast<std::uint64_t>(now.tv_sec);
}

std::time_t CurrentTime()
{
    return std::time(nullptr);
}

// CLOCK_REALTIME is what time() counts, at its full resolution; time() itself
// is cheaper but may lag it by a tick, so the form to the millisecond takes
// both parts from here.
ClockTime CurrentClockTime()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return {now.tv_sec, static_cast<int>(now.tv_nsec / kNanosecondsPerMillisecond)};
}

std::tm LocalTime(std::time_t time)
{
    std::tm local{};
    localtime_r(&time, &local);
    return local;
}

// glibc, musl and the BSDs keep the offset of the conversion in tm_gmtoff.
ZonedTime LocalTimeWithOffset(std::time_t time)
{
    const std::tm local = LocalTime(time);
    return {local, static_cast<int>(local.tm_gmtoff)};
}

void PrepareLocalTime()
{
    LocalTime(CurrentTime());
}

}  // namespace prelta::platform
