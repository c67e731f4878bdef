// The natural implementation: an ofstream written field by field.
#include <benchmark/benchmark.h>

#include <memory>
#include <mutex>

#include "Baselines.h"

namespace {

// Times an ofstream taking one sample record, from one thread and from four. Setup opens this
// shared stream, emptying the file, before the timed loops use it, and teardown closes it by
// destroying the object.
std::unique_ptr<std::ofstream> streamFile;

void OpenFile(const benchmark::State&)
{
    streamFile = std::make_unique<std::ofstream>(bench::ScratchFolder() / "stream.txt",
                                                 std::ios::out | std::ios::trunc);
}

void CloseFile(const benchmark::State&)
{
    streamFile.reset();
}

void StreamWritten(benchmark::State& state)
{
    const bench::Record& record = bench::SampleRecord();
    for (auto _ : state) bench::StreamRecord(*streamFile, "WARN", record);
    // A stream's error state stays set until cleared, so one check after the loop suffices.
    if (!*streamFile) state.SkipWithError("write failed");
    state.SetItemsProcessed(state.iterations());
}

void StreamWrittenBehindMutex(benchmark::State& state)
{
    // Static, so the four threads share one mutex.
    static std::mutex fileMutex;
    const bench::Record& record = bench::SampleRecord();
    for (auto _ : state) {
        // Held for the whole record, so fields of different threads cannot mix.
        std::lock_guard<std::mutex> lock(fileMutex);
        bench::StreamRecord(*streamFile, "WARN", record);
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(StreamWritten)
    ->Name("written_1t/ofstream")
    ->Setup(OpenFile)
    ->Teardown(CloseFile)
    ->UseRealTime();
BENCHMARK(StreamWrittenBehindMutex)
    ->Name("written_4t/ofstream")
    ->Setup(OpenFile)
    ->Teardown(CloseFile)
    ->Threads(4)
    ->UseRealTime();
