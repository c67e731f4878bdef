#include "crash/UtcOffset.h"

#include <atomic>

namespace prelta::crash {

namespace {

constexpr long long kSecondsPerDay = 86400;

// Read by a crash handler, which may interrupt the store: lock-free, so that
// it reads either offset whole.
std::atomic<long> keptOffset{0};
static_assert(std::atomic<long>::is_always_lock_free, "a signal handler reads the offset");

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar (month
// 1 to 12), counted in eras of 400 years from March, where leap days fall
// last.
long long DaysOfDate(long long year, unsigned month, unsigned day)
{
    year -= month <= 2;
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<long long>(dayOfEra) - 719468;
}

}  // namespace

void KeepUtcOffset(std::time_t utc, const std::tm& local)
{
    keptOffset.store(static_cast<long>(SecondsOfCivilTime(local) - utc), std::memory_order_relaxed);
}

void KeepUtcOffset(long offsetSeconds)
{
    keptOffset.store(offsetSeconds, std::memory_order_relaxed);
}

long KeptUtcOffset()
{
    return keptOffset.load(std::memory_order_relaxed);
}

long long SecondsOfCivilTime(const std::tm& time)
{
    // A month outside 0 to 11 is carried into the year, as timegm does.
    long long year = 1900LL + time.tm_year + time.tm_mon / 12;
    int month = time.tm_mon % 12;
    if (month < 0) {
        month += 12;
        --year;
    }
    const long long days = DaysOfDate(year, static_cast<unsigned>(month + 1), 1) + time.tm_mday - 1;
    return days * kSecondsPerDay + time.tm_hour * 3600LL + time.tm_min * 60LL + time.tm_sec;
}

std::tm CivilTimeOfSeconds(long long seconds)
{
    long long days = seconds / kSecondsPerDay;
    long long secondOfDay = seconds % kSecondsPerDay;
    if (secondOfDay < 0) {
        secondOfDay += kSecondsPerDay;
        --days;
    }
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned monthFromMarch = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * monthFromMarch + 2) / 5 + 1;
    const unsigned month = monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9;
    const long long year = static_cast<long long>(yearOfEra) + era * 400 + (month <= 2);

    std::tm civil{};
    civil.tm_year = static_cast<int>(year - 1900);
    civil.tm_mon = static_cast<int>(month) - 1;
    civil.tm_mday = static_cast<int>(day);
    civil.tm_hour = static_cast<int>(secondOfDay / 3600);
    civil.tm_min = static_cast<int>(secondOfDay / 60 % 60);
    civil.tm_sec = static_cast<int>(secondOfDay % 60);
    return civil;
}

}  // namespace prelta::crash
