// The clock on POSIX systems.
#include <time.h>

#include <ctime>

#include "platform/Platform.h"

namespace prelta::platform {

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

std::tm LocalTime(std::time_t time)
{
    std::tm local{};
    localtime_r(&time, &local);
    return local;
}

void PrepareLocalTime()
{
    LocalTime(CurrentTime());
}

}  // namespace prelta::platform
