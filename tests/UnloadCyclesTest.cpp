// A plugin host's life: the library loaded, started, traced into and
// unloaded again, 200 times, with and without destroy. Unloading closes the
// trace file and frees the object and everything the library made, so the
// handles (descriptors) and the private memory of the process stay where the
// first cycle left them, give or take what the system itself keeps of every
// load: the growth over the cycles of a library that does nothing (Wine keeps
// about 75 KiB of memory of each DLL load), measured in the same run.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "LoadedLibrary.h"

namespace fs = std::filesystem;

namespace {

using InstanceFunction = void (*)(const char*);
using DestroyFunction = void (*)();
using TraceoutFunction = void (*)(int, const char*, const char*, int, const char*);

constexpr int kCycles = 200;
// What may vary between cycles without a leak: the system's and the C
// runtime's own bookkeeping. A leak of one handle or of 1 KiB a cycle is far
// beyond either.
constexpr std::size_t kHandleMargin = 8;
constexpr std::size_t kMemoryMargin = 128 * 1024;

struct Growth {
    std::size_t handles;
    std::size_t memory;
};

std::size_t Above(std::size_t now, std::size_t first)
{
    return now > first ? now - first : 0;
}

// Loads the library at path, starts the object, writes a record, destroys
// the object when asked, unloads the library; false when the library or a
// function was missing.
bool Cycle(const char* path, bool destroy)
{
    const CLoadedLibrary library(path);
    if (!library.IsLoaded()) return false;
    const auto instance = reinterpret_cast<InstanceFunction>(library.Function("prelta_instance"));
    const auto traceout = reinterpret_cast<TraceoutFunction>(library.Function("prelta_traceout"));
    const auto destroyObject =
        reinterpret_cast<DestroyFunction>(library.Function("prelta_destroy"));
    if (instance == nullptr || traceout == nullptr || destroyObject == nullptr) return false;
    instance("cycles");
    traceout(1, "CYCLE", "cycle.cpp", 1, "loaded");
    if (destroy) destroyObject();
    return true;
}

class UnloadCyclesTest : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        _previous = fs::current_path();
        // A folder of each case's own beside the test, as the cases may run at once.
        _folder = _previous / (GetParam() ? "unload_cycles_destroyed" : "unload_cycles_kept");
        fs::remove_all(_folder);
        fs::create_directories(_folder);
        fs::current_path(_folder);
    }
    void TearDown() override
    {
        fs::current_path(_previous);
        fs::remove_all(_folder);
    }

    fs::path _previous;
    fs::path _folder;
};

// What the process gained from the end of the first cycle to the end of the
// last.
Growth GrowthOverCycles(const char* path, bool destroy)
{
    EXPECT_TRUE(Cycle(path, destroy)) << "cannot load " << path;
    const std::size_t handles = OpenHandles();
    const std::size_t memory = PrivateBytes();
    for (int cycle = 1; cycle < kCycles; ++cycle) {
        if (!Cycle(path, destroy)) break;
    }
    return {Above(OpenHandles(), handles), Above(PrivateBytes(), memory)};
}

TEST_P(UnloadCyclesTest, HandlesAndMemoryStayWhereTheFirstCycleLeftThem)
{
    const bool destroy = GetParam();
    const Growth floor = GrowthOverCycles(PRELTATRACE_FLOOR_LIBRARY_PATH, destroy);
    const Growth library = GrowthOverCycles(PRELTATRACE_LIBRARY_PATH, destroy);
    std::printf("over %d cycles: %zu handles and %zu bytes more; the floor library %zu and %zu\n",
                kCycles, library.handles, library.memory, floor.handles, floor.memory);
    EXPECT_LE(library.handles, floor.handles + kHandleMargin);
    EXPECT_LE(library.memory, floor.memory + kMemoryMargin);
    std::ifstream written(_folder / "cycle.txt");
    std::string line;
    EXPECT_TRUE(std::getline(written, line)) << "the last cycle's record";
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutDestroy, UnloadCyclesTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& parameter) {
                             return parameter.param ? "Destroyed" : "NeverDestroyed";
                         });

}  // namespace
