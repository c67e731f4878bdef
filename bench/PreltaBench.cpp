// CPreltaTrace::Traceout through the public interface, as a host calls it.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "BenchSupport.h"
#include "PreltaTrace.h"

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

// The same records without a file switch in the timed part: just before the
// count reaches the switch, tracing moves to a new file outside the timed
// part. A new file each time, as the switch makes, so that only the switch's
// own cost differs (emptying a file and writing it again is slower on ext4).
void PreltaWrittenToOneFile(benchmark::State& state)
{
    CPreltaTrace* trace = bench::TraceObject();
    const bench::Record& record = bench::SampleRecord();
    const fs::path folder = fs::path(trace->GetOutFilePath()).parent_path();
    int fileNumber = 0;
    const auto moveToNewFile = [&] {
        trace->SetOutFilePath((folder / ("one_file_" + std::to_string(++fileNumber))).string());
    };
    moveToNewFile();
    int inFile = 0;
    for (auto _ : state) {
        Trace(trace, bench::kWrittenLevel, record);
        if (++inFile == CPreltaTrace::FILE_MAX_RECORD_COUNT - 1) {
            state.PauseTiming();
            moveToNewFile();
            inFile = 0;
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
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
BENCHMARK(PreltaWrittenToOneFile)
    ->Name("one_file_1t/preltatrace")
    ->Setup(RemoveOldTraceFiles)
    ->UseRealTime();
