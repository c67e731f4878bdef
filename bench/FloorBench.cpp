// The floor: one write(2) of a ready-made record line per record, the least
// any library can do that hands every record to the operating system at once.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <mutex>

#include "Baselines.h"

namespace {

int floorFile = -1;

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
