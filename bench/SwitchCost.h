#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

#include "PreltaTrace.h"

namespace bench {

// What a file switch adds per record, measured record by record in the same
// run so that the machine's changing load falls on both sides alike: every
// call of writeRecord is timed, and the mean of the calls that switch (every
// FILE_MAX_RECORD_COUNT-th, counting from a call that starts a new file) is
// set against the mean of the others. The counters give a record's own time,
// the time of one switch, and that time shared by the records of a file, also
// as a share of a record's own time.
template <typename WriteRecord>
void MeasureSwitchCost(benchmark::State& state, WriteRecord writeRecord)
{
    using Clock = std::chrono::steady_clock;
    constexpr int kMax = CPreltaTrace::FILE_MAX_RECORD_COUNT;
    long calls = 0, switching = 0;
    double switchingNs = 0, otherNs = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        writeRecord();
        const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
        if (calls > 0 && calls % kMax == 0) {
            switchingNs += ns;
            ++switching;
        } else {
            otherNs += ns;
        }
        ++calls;
    }
    state.SetItemsProcessed(state.iterations());
    if (switching == 0 || switching == calls) return;
    const double recordNs = otherNs / static_cast<double>(calls - switching);
    const double switchNs = switchingNs / static_cast<double>(switching) - recordNs;
    state.counters["record_ns"] = recordNs;
    state.counters["switch_ns"] = switchNs;
    state.counters["switch_ns_per_record"] = switchNs / kMax;
    state.counters["switch_percent"] = 100 * switchNs / kMax / recordNs;
}

}  // namespace bench
