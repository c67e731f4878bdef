/*
 * Times each way of writing as samples and returns the ns per record of every repetition.
 * RunInterleaved first calibrates a record count for each way without measure, then shuffles the
 * ways anew each round and takes one sample of each. RunSample keeps before and after outside the
 * clock and hands ways with several threads to RunThreads. The caller's failed flag is passed down
 * the whole path and is set but not cleared, so it must start as false.
 */
#include "Harness.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <thread>

namespace winbench {

namespace {

// The threads are started first and wait at a barrier; the clock starts when
// they are all waiting and stops when the last of them is done.
double RunThreads(const Way& way, long records, bool& failed)
{
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<long long> ends(way.threads);
    // Elements of char, because vector<bool> packs its values into shared words and the threads
    // write theirs at the same time.
    std::vector<char> ok(way.threads, 1);
    std::vector<std::thread> threads;
    for (int i = 0; i < way.threads; ++i) {
        threads.emplace_back([&, i] {
            ready.fetch_add(1);
            while (!go.load(std::memory_order_acquire)) YieldProcessor();
            ok[i] = way.body(records);
            ends[i] = Ticks();
        });
    }
    while (ready.load() < way.threads) std::this_thread::yield();
    const long long start = Ticks();
    go.store(true, std::memory_order_release);
    for (std::thread& thread : threads) thread.join();
    if (std::count(ok.begin(), ok.end(), 0) != 0) failed = true;
    // The latest end counts, so the time that ending and joining the threads takes stays out of
    // the sample.
    return TicksToSeconds(*std::max_element(ends.begin(), ends.end()) - start);
}

double RunSample(const Way& way, long records, bool& failed)
{
    if (way.before) way.before();
    double seconds = 0;
    if (way.threads == 1) {
        const long long start = Ticks();
        if (!way.body(records)) failed = true;
        seconds = TicksToSeconds(Ticks() - start);
    } else {
        seconds = RunThreads(way, records, failed);
    }
    if (way.after) way.after();
    return seconds;
}

// Grows the records per thread until one sample takes at least minSeconds;
// the samples on the way warm the way up.
long Calibrate(const Way& way, const Settings& settings, bool& failed)
{
    constexpr long kMaxRecords = 1L << 30;
    long records = settings.minRecords;
    for (;;) {
        const double seconds = RunSample(way, records, failed);
        if (seconds >= settings.minSeconds || records >= kMaxRecords) return records;
        // Aims a fifth above the least time, within a factor of 2 to 10. With minSeconds 0.07, a
        // sample of 0.001 s asks for 84 and gets 10; one of 0.06 s asks for 1.4 and gets 2.
        const double growth = seconds > 0 ? 1.2 * settings.minSeconds / seconds : 10;
        records = static_cast<long>(records * std::clamp(growth, 2.0, 10.0));
    }
}

}  // namespace

long long Ticks()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

double TicksToSeconds(long long ticks)
{
    static const double frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    return static_cast<double>(ticks) / frequency;
}

std::map<std::string, std::vector<double>> RunInterleaved(const std::vector<Way>& ways,
                                                          const Settings& settings, bool& failed)
{
    // One entry per way, 0 for a measured one, so that an index into ways fits here too.
    std::vector<long> records;
    for (const Way& way : ways)
        records.push_back(way.measure ? 0 : Calibrate(way, settings, failed));

    std::vector<std::size_t> order(ways.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::mt19937 random(std::random_device{}());
    std::map<std::string, std::vector<double>> results;
    for (int repetition = 0; repetition < settings.repetitions; ++repetition) {
        std::shuffle(order.begin(), order.end(), random);
        for (std::size_t i : order) {
            const Way& way = ways[i];
            if (way.measure) {
                for (const auto& [key, ns] : way.measure()) {
                    results[way.name + "/" + key].push_back(ns);
                }
                continue;
            }
            const double seconds = RunSample(way, records[i], failed);
            // With 1000 records per thread on 4 threads in 1 ms, a way with perCall reports 1000
            // ns, any other 250 ns.
            const double count = static_cast<double>(records[i]) * (way.perCall ? 1 : way.threads);
            results[way.name].push_back(seconds * 1e9 / count);
        }
    }
    return results;
}

double Median(std::vector<double> values)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    // An even count takes the mean of the two middle values: 1, 3, 5, 9 gives 4.
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace winbench
