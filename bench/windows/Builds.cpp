// Two builds of the trace DLL in one process: the DLL as built against
// another build of the same sources, both loaded from the benchmark's folder
// with LoadLibrary and called through their public interface, their written
// records on 1 and 4 threads and dropped ones on 1 measured in turns
// (Harness.h), so that a change of the machine's load touches both alike.
// scripts/bench-windows.sh --hardening builds the other one without the stack
// protector, --baseline from an earlier commit. Usage:
//   preltatrace_bench_builds DLL OTHER_DLL [--repetitions N] [--min-time SECONDS]
//                            [--min-records N]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Harness.h"
#include "SampleRecord.h"

namespace fs = std::filesystem;

namespace {

class CPreltaTrace;

// The C++ members the records go through, as a host calls them, by their
// exported (GCC-mangled) names. A member takes the object first, as a free
// function does on x64; on 32-bit GCC passes it as __thiscall.
#if defined(__i386__)
#  define BENCH_MEMBER __attribute__((thiscall))
#else
#  define BENCH_MEMBER
#endif
using InstanceCall = CPreltaTrace* (*)(const std::string& name);
// -Wpedantic takes thiscall on a pointer to a free function for a mistake;
// here it is what the exported member expects.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
using TraceoutCall = void(BENCH_MEMBER*)(CPreltaTrace* trace, int level, const std::string& tag,
                                         const std::string& sourceFile, int line,
                                         const std::string& text);
#pragma GCC diagnostic pop
using DestroyCall = void (*)();
using SetPathCall = void (*)(const char* path);
using GetPathCall = std::size_t (*)(char* buffer, std::size_t size);

const char kInstance[] =
    "_ZN12CPreltaTrace8instanceERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE";
const char kTraceout[] =
    "_ZN12CPreltaTrace8TraceoutEiRKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEES7_iS7_";

// One build, loaded, started and writing to a folder of its own.
struct Build {
    std::string name;
    fs::path folder;
    CPreltaTrace* trace = nullptr;
    TraceoutCall traceout = nullptr;
    DestroyCall destroy = nullptr;
    GetPathCall getPath = nullptr;

    std::string OutFilePath() const
    {
        char path[MAX_PATH * 4] = {};
        getPath(path, sizeof path);
        return path;
    }
    // Keeps the disk to a few files while records are written.
    void RemoveFilesExceptCurrent() const
    {
        const fs::path current = OutFilePath();
        std::error_code error;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
            if (entry.path() != current) fs::remove(entry.path(), error);
        }
    }
};

template <typename Call>
bool Find(HMODULE module, const char* name, Call& call)
{
    call = reinterpret_cast<Call>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    return call != nullptr;
}

bool Load(const std::string& file, const fs::path& folder, Build& build)
{
    const HMODULE module = LoadLibraryA(file.c_str());
    if (module == nullptr) return false;
    InstanceCall instance = nullptr;
    SetPathCall setPath = nullptr;
    if (!Find(module, kInstance, instance) || !Find(module, kTraceout, build.traceout) ||
        !Find(module, "prelta_destroy", build.destroy) ||
        !Find(module, "prelta_set_out_file_path", setPath) ||
        !Find(module, "prelta_get_out_file_path", build.getPath)) {
        return false;
    }
    build.name = file;
    build.folder = folder;
    fs::create_directories(folder);
    build.trace = instance("bench");
    setPath((folder / "trace_0.txt").string().c_str());
    return build.trace != nullptr;
}

// A silent build would look fast: make sure a written record reaches the file.
bool WritesRecords(const Build& build)
{
    const bench::Record record{"BENCH", "C:\\dev\\src\\core\\worker.cpp", 42,
                               "queue drained; 17 queued"};
    build.traceout(build.trace, bench::kWrittenLevel, record.tag, record.sourceFile, record.line,
                   record.text);
    std::error_code error;
    return fs::file_size(build.OutFilePath(), error) > 0 && !error;
}

winbench::Way RecordWay(const std::string& name, const Build& build, int level, int threads = 1)
{
    winbench::Way way;
    way.name = name;
    way.threads = threads;
    way.perCall = level == bench::kDroppedLevel;
    way.before = [build] { build.RemoveFilesExceptCurrent(); };
    const bench::Record record{"BENCH", "C:\\dev\\src\\core\\worker.cpp", 42,
                               "queue drained; 17 queued"};
    way.body = [build, level, record](long records) {
        for (long i = 0; i < records; ++i) {
            build.traceout(build.trace, level, record.tag, record.sourceFile, record.line,
                           record.text);
        }
        return true;
    };
    return way;
}

bool ParseSettings(int argc, char** argv, winbench::Settings& settings)
{
    for (int i = 3; i + 1 < argc; i += 2) {
        const char* value = argv[i + 1];
        if (std::strcmp(argv[i], "--repetitions") == 0) {
            settings.repetitions = std::atoi(value);
        } else if (std::strcmp(argv[i], "--min-time") == 0) {
            settings.minSeconds = std::atof(value);
        } else if (std::strcmp(argv[i], "--min-records") == 0) {
            settings.minRecords = std::atol(value);
        } else {
            return false;
        }
    }
    return argc >= 3 && argc % 2 == 1 && settings.repetitions > 0 && settings.minRecords > 0;
}

struct Spread {
    double median, low, high;
};

Spread SpreadOf(const std::vector<double>& values)
{
    std::vector<double> sorted(values);
    std::sort(sorted.begin(), sorted.end());
    return {winbench::Median(values), sorted.front(), sorted.back()};
}

}  // namespace

int main(int argc, char** argv)
{
    winbench::Settings settings;
    if (!ParseSettings(argc, argv, settings)) {
        std::fprintf(stderr,
                     "usage: %s DLL OTHER_DLL [--repetitions N] [--min-time SECONDS] "
                     "[--min-records N]\n",
                     argv[0]);
        return 2;
    }
    // Both builds read this RunInfo.ini: the default level, and a first file
    // in the working folder, a folder of the benchmark's own.
    char temp[MAX_PATH + 1];
    const DWORD length = GetTempPathA(sizeof temp, temp);
    const fs::path work = fs::path(std::string(temp, length)) /
                          ("preltatrace-builds-" + std::to_string(GetCurrentProcessId()));
    fs::create_directories(work);
    SetCurrentDirectoryA(work.string().c_str());
    char exe[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    const fs::path runInfo = fs::path(exe).parent_path() / "RunInfo.ini";
    std::ofstream(runInfo, std::ios::binary) << "[TraceSet]\r\nTracePath=first_0.txt\r\n";

    Build builds[2];
    int status = 0;
    for (int i = 0; i < 2; ++i) {
        if (!Load(argv[1 + i], work / ("build" + std::to_string(i)), builds[i]) ||
            !WritesRecords(builds[i])) {
            std::fprintf(stderr, "%s: not loaded, or it writes no records\n", argv[1 + i]);
            status = 1;
        }
    }
    if (status == 0) {
        std::vector<winbench::Way> ways;
        for (int i = 0; i < 2; ++i) {
            ways.push_back(RecordWay("written/" + builds[i].name, builds[i], bench::kWrittenLevel));
            ways.push_back(RecordWay("written, 4 threads (total)/" + builds[i].name, builds[i],
                                     bench::kWrittenLevel, 4));
            ways.push_back(RecordWay("dropped/" + builds[i].name, builds[i], bench::kDroppedLevel));
        }
        bool failed = false;
        const auto results = winbench::RunInterleaved(ways, settings, failed);
        const char* const kinds[] = {"written", "written, 4 threads (total)", "dropped"};
        std::printf("| case (ns/record) | %s | %s | %s / %s |\n|---|---|---|---|\n", argv[1],
                    argv[2], argv[1], argv[2]);
        for (const char* kind : kinds) {
            const Spread built = SpreadOf(results.at(std::string(kind) + "/" + argv[1]));
            const Spread other = SpreadOf(results.at(std::string(kind) + "/" + argv[2]));
            std::printf("| %s | %.4g (%.4g to %.4g) | %.4g (%.4g to %.4g) | %.3f |\n", kind,
                        built.median, built.low, built.high, other.median, other.low, other.high,
                        built.median / other.median);
        }
        // The ratio of each round, for its spread.
        for (const char* kind : kinds) {
            const auto& built = results.at(std::string(kind) + "/" + argv[1]);
            const auto& other = results.at(std::string(kind) + "/" + argv[2]);
            std::vector<double> ratios;
            for (std::size_t i = 0; i < built.size() && i < other.size(); ++i) {
                ratios.push_back(built[i] / other[i]);
            }
            const Spread ratio = SpreadOf(ratios);
            std::printf("%s: ratio of each round: median %.3f, %.3f to %.3f over %zu rounds\n",
                        kind, ratio.median, ratio.low, ratio.high, ratios.size());
        }
        std::printf("%d repetitions of at least %.2f s each, in a fresh random order each round\n",
                    settings.repetitions, settings.minSeconds);
    }
    for (Build& build : builds) {
        if (build.destroy != nullptr) build.destroy();
    }
    std::error_code error;
    SetCurrentDirectoryA(temp);
    fs::remove(runInfo, error);
    fs::remove_all(work, error);
    return status;
}
