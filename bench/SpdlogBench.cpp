// spdlog's file logger, flushing every record.
#include <benchmark/benchmark.h>

#include "Baselines.h"

namespace {

// Times spdlog writing and dropping one sample record, on one thread and on four. Each run's setup
// puts a new logger into this global, which the timed loops and the background writer share, and
// the teardown empties it again. The loops dereference it unchecked, so they depend on that setup.
std::shared_ptr<spdlog::logger> logger;
bench::BackgroundLoop backgroundWriter;

void CreateLogger(const benchmark::State&)
{
    logger = bench::MakeSpdlogLogger(bench::ScratchFolder() / "spdlog.txt");
}

void DropLogger(const benchmark::State&)
{
    logger.reset();
}

void CreateLoggerAndWriter(const benchmark::State& state)
{
    CreateLogger(state);
    // The lambda dereferences the global whenever it runs, so the logger has to exist before the
    // writer starts.
    backgroundWriter.Start(
        [] { bench::SpdlogRecord(*logger, spdlog::level::warn, bench::SampleRecord()); });
}

void StopWriterAndDropLogger(const benchmark::State& state)
{
    // The writer stops first, since its lambda would otherwise dereference the pointer that
    // DropLogger sets to null.
    backgroundWriter.Stop();
    DropLogger(state);
}

void SpdlogWritten(benchmark::State& state)
{
    spdlog::logger& target = *logger;
    const bench::Record& record = bench::SampleRecord();
    for (auto _ : state) bench::SpdlogRecord(target, spdlog::level::warn, record);
    state.SetItemsProcessed(state.iterations());
}

void SpdlogDropped(benchmark::State& state)
{
    spdlog::logger& target = *logger;
    const bench::Record& record = bench::SampleRecord();
    for (auto _ : state) bench::SpdlogRecord(target, spdlog::level::info, record);
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(SpdlogWritten)
    ->Name("written_1t/spdlog")
    ->Setup(CreateLogger)
    ->Teardown(DropLogger)
    ->UseRealTime();
BENCHMARK(SpdlogWritten)
    ->Name("written_4t/spdlog")
    ->Setup(CreateLogger)
    ->Teardown(DropLogger)
    ->Threads(4)
    ->UseRealTime();
BENCHMARK(SpdlogDropped)
    ->Name("dropped_1t/spdlog")
    ->Setup(CreateLogger)
    ->Teardown(DropLogger)
    ->UseRealTime();
BENCHMARK(SpdlogDropped)
    ->Name("dropped_4t_busy/spdlog")
    ->Setup(CreateLoggerAndWriter)
    ->Teardown(StopWriterAndDropLogger)
    ->Threads(4)
    ->UseRealTime();
