// CPreltaTrace::Traceout through the public interface, as a host calls it.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "BenchSupport.h"
#include "PreltaTrace.h"
#include "SwitchCost.h"

namespace fs = std::filesystem;

namespace {

bench::BackgroundLoop backgroundWriter;

void Trace(CPreltaTrace* trace, int level, const bench::Record& record)
{
    trace->Traceout(level, record.tag, record.sourceFile, record.line, record.text);
}

// Removes the trace files of earlier runs, so that the disk holds only a few.
void RemoveOldTraceFiles(const benchmark::State&)
{
    const fs::path current = bench::TraceObject()->GetOutFilePath();
    for (const fs::directory_entry& entry : fs::directory_iterator(current.parent_path())) {
        if (entry.path() != current) fs::remove(entry.path());
    }
}

void RemoveOldFilesAndStartWriter(const benchmark::State& state)
{
    RemoveOldTraceFiles(state);
    backgroundWriter.Start(
        [] { Trace(bench::TraceObject(), bench::kWrittenLevel, bench::SampleRecord()); });
}

void StopWriter(const benchmark::State&)
{
    backgroundWriter.Stop();
}

void PreltaWritten(benchmark::State& state)
{
    CPreltaTrace* trace = bench::TraceObject();
    const bench::Record& record = bench::SampleRecord();
    for (auto _ : state) Trace(trace, bench::kWrittenLevel, record);
    state.SetItemsProcessed(state.iterations());
}

void PreltaDropped(benchmark::State& state)
{
    CPreltaTrace* trace = bench::TraceObject();
    const bench::Record& record = bench::SampleRecord();
    for (auto _ : state) Trace(trace, bench::kDroppedLevel, record);
    state.SetItemsProcessed(state.iterations());
}

// What a file switch adds per record (bench/SwitchCost.h).
void PreltaSwitchCost(benchmark::State& state)
{
    CPreltaTrace* trace = bench::TraceObject();
    const bench::Record& record = bench::SampleRecord();
    // A new file: the count starts at 0, so every 3000th call from here switches.
    const fs::path folder = fs::path(trace->GetOutFilePath()).parent_path();
    trace->SetOutFilePath((folder / "switch_0.txt").string());
    bench::MeasureSwitchCost(state, [&] { Trace(trace, bench::kWrittenLevel, record); });
}

}  // namespace

BENCHMARK(PreltaWritten)->Name("written_1t/preltatrace")->Setup(RemoveOldTraceFiles)->UseRealTime();
BENCHMARK(PreltaWritten)
    ->Name("written_4t/preltatrace")
    ->Setup(RemoveOldTraceFiles)
    ->Threads(4)
    ->UseRealTime();
BENCHMARK(PreltaDropped)->Name("dropped_1t/preltatrace")->Setup(RemoveOldTraceFiles)->UseRealTime();
BENCHMARK(PreltaDropped)
    ->Name("dropped_4t_busy/preltatrace")
    ->Setup(RemoveOldFilesAndStartWriter)
    ->Teardown(StopWriter)
    ->Threads(4)
    ->UseRealTime();
BENCHMARK(PreltaSwitchCost)
    ->Name("switch_1t/preltatrace")
    ->Setup(RemoveOldTraceFiles)
    ->MinTime(1.0)
    ->UseRealTime();
