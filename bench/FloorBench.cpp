// The floors. A written record: one write(2) of a ready-made record line, the
// least any library can do that hands every record to the operating system
// at once. A dropped record: a call of an empty function in a shared library.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <mutex>

#include "Baselines.h"
#include "CallFloor.h"

namespace {

int floorFile = -1;
bench::BackgroundLoop backgroundWriter;

void OpenFile(const benchmark::State&)
{
    floorFile = bench::OpenFloorFile(bench::ScratchFolder() / "floor.txt");
}

void CloseFile(const benchmark::State&)
{
    close(floorFile);
    floorFile = -1;
}

void FloorWritten(benchmark::State& state)
{
    const std::string line = bench::SampleLine();
    for (auto _ : state) {
        if (!bench::WriteFloorLine(floorFile, line)) state.SkipWithError("write failed");
    }
    state.SetItemsProcessed(state.iterations());
}

void FloorWrittenBehindMutex(benchmark::State& state)
{
    static std::mutex fileMutex;
    const std::string line = bench::SampleLine();
    for (auto _ : state) {
        std::lock_guard<std::mutex> lock(fileMutex);
        if (!bench::WriteFloorLine(floorFile, line)) state.SkipWithError("write failed");
    }
    state.SetItemsProcessed(state.iterations());
}

void OpenFileAndStartWriter(const benchmark::State& state)
{
    OpenFile(state);
    static const std::string line = bench::SampleLine();
    backgroundWriter.Start([] { bench::WriteFloorLine(floorFile, line); });
}

void StopWriterAndCloseFile(const benchmark::State& state)
{
    backgroundWriter.Stop();
    CloseFile(state);
}

void FloorDropped(benchmark::State& state)
{
    const bench::Record& record = bench::SampleRecord();
    for (auto _ : state) {
        EmptyTraceout(bench::kDroppedLevel, record.tag, record.sourceFile, record.line,
                      record.text);
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(FloorWritten)
    ->Name("written_1t/floor")
    ->Setup(OpenFile)
    ->Teardown(CloseFile)
    ->UseRealTime();
BENCHMARK(FloorWrittenBehindMutex)
    ->Name("written_4t/floor")
    ->Setup(OpenFile)
    ->Teardown(CloseFile)
    ->Threads(4)
    ->UseRealTime();
BENCHMARK(FloorDropped)->Name("dropped_1t/floor")->UseRealTime();
BENCHMARK(FloorDropped)
    ->Name("dropped_4t_busy/floor")
    ->Setup(OpenFileAndStartWriter)
    ->Teardown(StopWriterAndCloseFile)
    ->Threads(4)
    ->UseRealTime();
