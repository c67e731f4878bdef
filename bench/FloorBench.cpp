// The floors. A written record: one write(2) of a ready-made record line, the
// least any library can do that hands every record to the operating system
// at once; and the same with the library's file switch, a new file after
// every 3000 lines. A dropped record: a call of an empty function in a shared
// library.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <memory>
#include <mutex>

#include "Baselines.h"
#include "CallFloor.h"
#include "SwitchCost.h"

namespace {

int floorFile = -1;
std::unique_ptr<bench::SwitchingFloorFile> switchingFile;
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

// New files for every run, as the library's are.
void OpenSwitchingFile(const benchmark::State&)
{
    switchingFile = std::make_unique<bench::SwitchingFloorFile>(bench::ScratchFolder() / "floor");
}

void CloseSwitchingFile(const benchmark::State&)
{
    switchingFile.reset();
}

void FloorWrittenWithSwitches(benchmark::State& state)
{
    const std::string line = bench::SampleLine();
    for (auto _ : state) {
        if (!switchingFile->Write(line)) state.SkipWithError("write failed");
    }
    state.SetItemsProcessed(state.iterations());
}

void FloorWrittenWithSwitchesBehindMutex(benchmark::State& state)
{
    static std::mutex fileMutex;
    const std::string line = bench::SampleLine();
    for (auto _ : state) {
        std::lock_guard<std::mutex> lock(fileMutex);
        if (!switchingFile->Write(line)) state.SkipWithError("write failed");
    }
    state.SetItemsProcessed(state.iterations());
}

// What the floor's switch adds per record (bench/SwitchCost.h). The file made
// at set-up starts with 0 lines, so every 3000th call from here switches.
void FloorSwitchCost(benchmark::State& state)
{
    const std::string line = bench::SampleLine();
    bench::MeasureSwitchCost(state, [&] { switchingFile->Write(line); });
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
BENCHMARK(FloorWrittenWithSwitches)
    ->Name("written_1t/floor_switching")
    ->Setup(OpenSwitchingFile)
    ->Teardown(CloseSwitchingFile)
    ->UseRealTime();
BENCHMARK(FloorWrittenWithSwitchesBehindMutex)
    ->Name("written_4t/floor_switching")
    ->Setup(OpenSwitchingFile)
    ->Teardown(CloseSwitchingFile)
    ->Threads(4)
    ->UseRealTime();
BENCHMARK(FloorSwitchCost)
    ->Name("switch_1t/floor_switching")
    ->Setup(OpenSwitchingFile)
    ->Teardown(CloseSwitchingFile)
    ->MinTime(1.0)
    ->UseRealTime();
BENCHMARK(FloorDropped)->Name("dropped_1t/floor")->UseRealTime();
BENCHMARK(FloorDropped)
    ->Name("dropped_4t_busy/floor")
    ->Setup(OpenFileAndStartWriter)
    ->Teardown(StopWriterAndCloseFile)
    ->Threads(4)
    ->UseRealTime();
