// Traceout on 1, 2, 4, 8 and 16 threads at once, as a host with that many
// busy threads calls it. Built twice by bench/CMakeLists.txt: against the
// library of this tree and against a baseline library built from an earlier
// commit (scripts/bench.sh), so that one run measures both.
//
// Without arguments it runs the Google Benchmark cases. With --profile it
// runs each thread count for a fixed number of records and prints, per
// count, the records per write(2)/writev(2) of the process (syscw of
// /proc/self/io) and the 50th and 99th percentile of one call's time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "PreltaTrace.h"

namespace {

constexpr int kThreadCounts[] = {1, 2, 4, 8, 16};

void Trace(CPreltaTrace* trace, const bench::Record& record)
{
    trace->Traceout(bench::kWrittenLevel, record.tag, record.sourceFile, record.line, record.text);
}

void Start(const benchmark::State&)
{
    bench::TraceObject();
}

void Written(benchmark::State& state)
{
    CPreltaTrace* trace = bench::TraceObject();
    const bench::Record& record = bench::SampleRecord();
    for (auto _ : state) Trace(trace, record);
    state.SetItemsProcessed(state.iterations());
}

long long SystemWrites()
{
    std::ifstream io("/proc/self/io");
    std::string name;
    long long value = -1;
    while (io >> name >> value) {
        if (name == "syscw:") return value;
    }
    return -1;
}

// Each of threads writes records records, timing each call.
void Profile(int threads, int records)
{
    CPreltaTrace* trace = bench::TraceObject();
    const bench::Record& record = bench::SampleRecord();
    std::vector<std::vector<float>> times(static_cast<std::size_t>(threads));
    std::atomic<int> ready{0};
    const long long writesBefore = SystemWrites();
    const auto started = std::chrono::steady_clock::now();
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            std::vector<float>& own = times[static_cast<std::size_t>(t)];
            own.reserve(static_cast<std::size_t>(records));
            ++ready;
            while (ready < threads) std::this_thread::yield();
            for (int i = 0; i < records; ++i) {
                const auto before = std::chrono::steady_clock::now();
                Trace(trace, record);
                const auto after = std::chrono::steady_clock::now();
                own.push_back(std::chrono::duration<float, std::nano>(after - before).count());
            }
        });
    }
    for (std::thread& worker : workers) worker.join();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const long long writes = SystemWrites() - writesBefore;
    std::vector<float> all;
    for (const std::vector<float>& own : times) all.insert(all.end(), own.begin(), own.end());
    std::sort(all.begin(), all.end());
    const auto percentile = [&all](double p) {
        return all[std::min(all.size() - 1, static_cast<std::size_t>(p * all.size()))];
    };
    const double total = static_cast<double>(threads) * records;
    std::printf(
        "profile threads=%d records_per_write=%.2f p50_ns=%.0f p99_ns=%.0f ns_per_record=%.1f\n",
        threads, writes > 0 ? total / static_cast<double>(writes) : 0.0, percentile(0.50),
        percentile(0.99), seconds * 1e9 / total);
}

}  // namespace

BENCHMARK(Written)->Name("written/threads")->Setup(Start)->ThreadRange(1, 16)->UseRealTime();

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--profile") == 0) {
        const int records = argc > 2 ? std::atoi(argv[2]) : 30000;
        for (const int threads : kThreadCounts) Profile(threads, records);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
