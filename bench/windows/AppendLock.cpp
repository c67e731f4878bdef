// The per-file append lock of the platform layer (AppendLockWin32.h) on its
// own, under Wine or on Windows:
//   - uncontended, per call in one process: a WriteFile of a record's line
//     through an append-only handle, as the DLL writes, against the same write
//     inside the lock's take and release, and the take and release alone;
//   - several processes appending to one file at once, each through a handle
//     of its own, every write inside the file's lock: the records per second
//     of all of them together against one process alone, and the same
//     without the lock (whose lines Wine may write over each other).
// Every way runs in turns, in a fresh random order each round (Harness.h).
// Usage:
//   preltatrace_bench_append_lock [--repetitions N] [--min-time SECONDS] [--min-records N]
//                                 [--processes N]
// It starts itself with --child for each writing process.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Harness.h"
#include "platform/win32/AppendLockWin32.h"

namespace fs = std::filesystem;
using prelta::platform::CAppendLock;
using prelta::platform::OpenAppendLock;

namespace {

// A record's line as the DLL writes it: 81 bytes with its CR LF.
const char kLine[] =
    "[2026-12-26 04:45:06] WARN BENCH worker.cpp(line 42):  queue drained; 17 queued\r\n";
constexpr DWORD kLineSize = sizeof kLine - 1;
constexpr int kMostProcesses = 16;

// The handle the DLL appends through.
HANDLE OpenAppending(const fs::path& file, DWORD disposition)
{
    return CreateFileW(file.wstring().c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool WriteLine(HANDLE file)
{
    DWORD written = 0;
    return WriteFile(file, kLine, kLineSize, &written, nullptr) && written == kLineSize;
}

bool WriteLocked(HANDLE file, std::intptr_t lock)
{
    const CAppendLock held(lock);
    return held.Holds() && WriteLine(file);
}

// What the writing processes share with the one that starts them.
struct Shared {
    std::atomic<long> ready;
    long long ends[kMostProcesses];
    long failed;
};

std::string SharedName(DWORD parent)
{
    return "Local\\PreltaTraceBench.AppendLock." + std::to_string(parent);
}

std::string GoName(DWORD parent)
{
    return SharedName(parent) + ".go";
}

// One writing process: opens the file and its lock, says it is ready, waits
// for the start, appends its records and notes when it was done.
int RunChild(DWORD parent, int index, bool locked, long records, const fs::path& file)
{
    const HANDLE mapping = OpenFileMappingA(FILE_MAP_WRITE, FALSE, SharedName(parent).c_str());
    const HANDLE go = OpenEventA(SYNCHRONIZE, FALSE, GoName(parent).c_str());
    if (mapping == nullptr || go == nullptr) return 3;
    auto* shared = static_cast<Shared*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(Shared)));
    const HANDLE handle = OpenAppending(file, OPEN_ALWAYS);
    const std::intptr_t lock = locked ? OpenAppendLock(file.wstring()) : 0;
    if (shared == nullptr || handle == INVALID_HANDLE_VALUE || (locked && lock == 0)) return 3;
    shared->ready.fetch_add(1);
    WaitForSingleObject(go, INFINITE);
    bool ok = true;
    for (long i = 0; i < records; ++i) ok = (locked ? WriteLocked(handle, lock) : WriteLine(handle)) && ok;
    shared->ends[index] = winbench::Ticks();
    if (!ok) InterlockedIncrement(&shared->failed);
    CloseHandle(handle);
    return 0;
}

// One sample of processes appending records each to file at once: the
// seconds from the start until the last of them was done, and the lines
// missing from the file.
struct ProcessSample {
    double seconds;
    long long missingLines;
    bool failed;
};

ProcessSample RunProcesses(int processes, bool locked, long records, const fs::path& file)
{
    ProcessSample sample{0, 0, true};
    std::error_code error;
    fs::remove(file, error);
    const DWORD self = GetCurrentProcessId();
    const HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                              sizeof(Shared), SharedName(self).c_str());
    const HANDLE go = CreateEventA(nullptr, TRUE, FALSE, GoName(self).c_str());
    auto* shared = mapping != nullptr ? static_cast<Shared*>(MapViewOfFile(
                                            mapping, FILE_MAP_WRITE, 0, 0, sizeof(Shared)))
                                      : nullptr;
    if (shared == nullptr || go == nullptr) return sample;
    shared->ready = 0;
    shared->failed = 0;
    char exe[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::vector<HANDLE> children;
    for (int i = 0; i < processes; ++i) {
        std::string command = std::string("\"") + exe + "\" --child " + std::to_string(self) + " " +
                              std::to_string(i) + " " + (locked ? "1" : "0") + " " +
                              std::to_string(records) + " \"" + file.string() + "\"";
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                            &startup, &process)) {
            break;
        }
        CloseHandle(process.hThread);
        children.push_back(process.hProcess);
    }
    bool started = children.size() == static_cast<std::size_t>(processes);
    while (started && shared->ready.load() < processes) {
        for (HANDLE child : children) {
            if (WaitForSingleObject(child, 0) == WAIT_OBJECT_0) started = false;  // died early
        }
        Sleep(1);
    }
    const long long start = winbench::Ticks();
    SetEvent(go);
    for (HANDLE child : children) {
        WaitForSingleObject(child, INFINITE);
        DWORD code = 1;
        GetExitCodeProcess(child, &code);
        if (code != 0) started = false;
        CloseHandle(child);
    }
    if (started && shared->failed == 0) {
        const long long end = *std::max_element(shared->ends, shared->ends + processes);
        sample.seconds = winbench::TicksToSeconds(end - start);
        const auto size = static_cast<long long>(fs::file_size(file, error));
        sample.missingLines = static_cast<long long>(processes) * records - size / kLineSize;
        sample.failed = false;
    }
    UnmapViewOfFile(shared);
    CloseHandle(mapping);
    CloseHandle(go);
    fs::remove(file, error);
    return sample;
}

struct Spread {
    double median, low, high;
};

Spread SpreadOf(const std::vector<double>& values)
{
    if (values.empty()) return {0, 0, 0};
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return {winbench::Median(values), *low, *high};
}

// The per-call ways of one process, each on a file of its own that every
// sample empties.
std::vector<winbench::Way> UncontendedWays(const fs::path& folder)
{
    struct Case {
        const char* name;
        bool write;
        bool lock;
    };
    std::vector<winbench::Way> ways;
    for (const Case& one : {Case{"WriteFile, append-only handle", true, false},
                            Case{"append lock + WriteFile, append-only handle", true, true},
                            Case{"append lock alone (take, release)", false, true}}) {
        const fs::path file = folder / ("uncontended_" + std::to_string(ways.size()) + ".txt");
        auto handle = std::make_shared<HANDLE>(INVALID_HANDLE_VALUE);
        auto lock = std::make_shared<std::intptr_t>(0);
        winbench::Way way;
        way.name = one.name;
        way.perCall = true;
        way.before = [file, handle, lock] {
            *handle = OpenAppending(file, CREATE_ALWAYS);
            *lock = OpenAppendLock(file.wstring());
        };
        way.after = [handle] { CloseHandle(*handle); };
        way.body = [one, handle, lock](long calls) {
            if (*handle == INVALID_HANDLE_VALUE || (one.lock && *lock == 0)) return false;
            bool ok = true;
            for (long i = 0; i < calls; ++i) {
                if (one.write && one.lock) {
                    ok = WriteLocked(*handle, *lock) && ok;
                } else if (one.write) {
                    ok = WriteLine(*handle) && ok;
                } else {
                    const CAppendLock held(*lock);
                    ok = held.Holds() && ok;
                }
            }
            return ok;
        };
        ways.push_back(way);
    }
    return ways;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 7 && std::strcmp(argv[1], "--child") == 0) {
        return RunChild(static_cast<DWORD>(std::atol(argv[2])), std::atoi(argv[3]),
                        std::strcmp(argv[4], "1") == 0, std::atol(argv[5]), argv[6]);
    }
    winbench::Settings settings;
    int processes = 4;
    for (int i = 1; i + 1 < argc; i += 2) {
        const char* value = argv[i + 1];
        if (std::strcmp(argv[i], "--repetitions") == 0) {
            settings.repetitions = std::atoi(value);
        } else if (std::strcmp(argv[i], "--min-time") == 0) {
            settings.minSeconds = std::atof(value);
        } else if (std::strcmp(argv[i], "--min-records") == 0) {
            settings.minRecords = std::atol(value);
        } else if (std::strcmp(argv[i], "--processes") == 0) {
            processes = std::atoi(value);
        } else {
            settings.repetitions = 0;
        }
    }
    if (argc % 2 == 0 || settings.repetitions <= 0 || settings.minRecords <= 0 || processes < 2 ||
        processes > kMostProcesses) {
        std::fprintf(stderr,
                     "usage: %s [--repetitions N] [--min-time SECONDS] [--min-records N] "
                     "[--processes N]\n",
                     argv[0]);
        return 2;
    }
    char temp[MAX_PATH + 1];
    const DWORD length = GetTempPathA(sizeof temp, temp);
    const fs::path folder = fs::path(std::string(temp, length)) /
                            ("preltatrace-append-lock-" + std::to_string(GetCurrentProcessId()));
    fs::create_directories(folder);
    bool failed = false;

    // One process, per call.
    const auto calls = winbench::RunInterleaved(UncontendedWays(folder), settings, failed);

    // Processes at once: the records per process are grown until one process
    // alone takes minSeconds, then every case writes that many per process.
    struct ProcessCase {
        std::string name;
        int processes;
        bool locked;
    };
    const std::string many = std::to_string(processes) + " processes";
    const std::vector<ProcessCase> cases = {{"1 process, append lock", 1, true},
                                            {many + ", append lock", processes, true},
                                            {"1 process, no lock", 1, false},
                                            {many + ", no lock", processes, false}};
    const fs::path file = folder / "shared.txt";
    long records = settings.minRecords;
    for (;;) {
        const ProcessSample sample = RunProcesses(1, true, records, file);
        if (sample.failed) {
            failed = true;
            break;
        }
        if (sample.seconds >= settings.minSeconds || records >= (1L << 26)) break;
        records *= 2;
    }
    std::vector<std::vector<double>> rates(cases.size());
    std::vector<long long> missing(cases.size(), 0);
    std::vector<std::size_t> order(cases.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::mt19937 random(std::random_device{}());
    for (int repetition = 0; repetition < settings.repetitions && !failed; ++repetition) {
        std::shuffle(order.begin(), order.end(), random);
        for (std::size_t i : order) {
            const ProcessSample sample =
                RunProcesses(cases[i].processes, cases[i].locked, records, file);
            if (sample.failed || sample.seconds <= 0) {
                failed = true;
                break;
            }
            rates[i].push_back(static_cast<double>(cases[i].processes) * records / sample.seconds);
            missing[i] += sample.missingLines;
        }
    }
    std::error_code error;
    fs::remove_all(folder, error);
    if (failed) {
        std::fprintf(stderr, "a write, a lock or a process failed: no figures\n");
        return 1;
    }

    const double write = winbench::Median(calls.at("WriteFile, append-only handle"));
    std::printf("| uncontended, 1 process (ns/call) | median | spread | / WriteFile |\n"
                "|---|---|---|---|\n");
    for (const char* name : {"WriteFile, append-only handle",
                             "append lock + WriteFile, append-only handle",
                             "append lock alone (take, release)"}) {
        const Spread spread = SpreadOf(calls.at(name));
        std::printf("| %s | %.4g | %.4g to %.4g | %.3f |\n", name, spread.median, spread.low,
                    spread.high, spread.median / write);
    }
    // The lock's ratio in each round, for its spread.
    const auto& plain = calls.at("WriteFile, append-only handle");
    const auto& locked = calls.at("append lock + WriteFile, append-only handle");
    std::vector<double> ratios;
    for (std::size_t i = 0; i < plain.size() && i < locked.size(); ++i) {
        ratios.push_back(locked[i] / plain[i]);
    }
    const Spread ratio = SpreadOf(ratios);
    std::printf("append lock + WriteFile / WriteFile in each round: median %.3f, %.3f to %.3f\n",
                ratio.median, ratio.low, ratio.high);

    const Spread alone = SpreadOf(rates[0]);
    std::printf("\n| one file, %ld records per process (records/s, all together) | median | "
                "spread | / 1 process, append lock | lines missing |\n|---|---|---|---|---|\n",
                records);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Spread spread = SpreadOf(rates[i]);
        const double written =
            static_cast<double>(cases[i].processes) * records * settings.repetitions;
        std::printf("| %s | %.0f | %.0f to %.0f | %.2f | %.1f %% |\n", cases[i].name.c_str(),
                    spread.median, spread.low, spread.high, spread.median / alone.median,
                    100.0 * static_cast<double>(missing[i]) / written);
    }
    std::printf("\n%d repetitions, in a fresh random order each round; a sample of calls takes at "
                "least %.2f s\n",
                settings.repetitions, settings.minSeconds);
    return 0;
}
