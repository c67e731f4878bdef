// The Windows benchmark: PreltaTrace.dll through its public interface against
// WriteFile, fwrite and empty-call floors, all measured in one run, under
// Wine or on Windows. Usage:
//   preltatrace_bench_windows [--repetitions N] [--min-time SECONDS] [--min-records N]
//                             [--ways TEXT]
// --ways runs only the ways whose names contain TEXT (for a quicker look at a
// few of them).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "Harness.h"
#include "PreltaTrace.h"
#include "Report.h"
#include "TraceFolder.h"
#include "TraceStart.h"
#include "Ways.h"

namespace fs = std::filesystem;

namespace {

// Options come as name and value pairs, so a complete command line has an odd argc. With argc 4
// the loop reads one pair, stops at the lone third argument, and the parity test at the end
// refuses it. An option left out keeps the value the settings came with.
bool ParseSettings(int argc, char** argv, winbench::Settings& settings)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        const char* value = argv[i + 1];
        if (std::strcmp(argv[i], "--repetitions") == 0) {
            settings.repetitions = std::atoi(value);
        } else if (std::strcmp(argv[i], "--min-time") == 0) {
            settings.minSeconds = std::atof(value);
        } else if (std::strcmp(argv[i], "--min-records") == 0) {
            settings.minRecords = std::atol(value);
        } else if (std::strcmp(argv[i], "--ways") == 0) {
            settings.ways = value;
        } else {
            return false;
        }
    }
    // atoi and atol give 0 for text that is not a number, so "--repetitions abc" is refused here
    // as well.
    return argc % 2 == 1 && settings.repetitions > 0 && settings.minRecords > 0;
}

// A silent DLL would look fast: make sure a written record reaches the file.
bool WritesRecords(CPreltaTrace* trace)
{
    const fs::path file = trace->GetOutFilePath();
    std::error_code error;
    // A file that does not exist yet counts as 0 bytes, so its first record also shows as growth.
    const auto before = fs::exists(file, error) ? fs::file_size(file, error) : 0;
    const winbench::Record& record = winbench::SampleRecord();
    trace->Traceout(winbench::kWrittenLevel, record.tag, record.sourceFile, record.line,
                    record.text);
    // The size is read right after the call, so a record still held in a buffer of the process
    // does not count as written.
    return fs::exists(file, error) && fs::file_size(file, error) > before;
}

fs::path MakeFloorFolder()
{
    char temp[MAX_PATH + 1];
    const DWORD length = GetTempPathA(sizeof temp, temp);
    // The process id keeps runs going on at the same time in separate folders.
    const fs::path folder = fs::path(std::string(temp, length)) /
                            ("preltatrace-bench-" + std::to_string(GetCurrentProcessId()));
    fs::create_directories(folder);
    return folder;
}

}  // namespace

int main(int argc, char** argv)
{
    winbench::Settings settings;
    if (!ParseSettings(argc, argv, settings)) {
        std::fprintf(stderr,
                     "usage: %s [--repetitions N] [--min-time SECONDS] [--min-records N] "
                     "[--ways TEXT]\n",
                     argv[0]);
        return 2;
    }
    CPreltaTrace* trace = winbench::StartTrace(bench::kHostBytesSettings);
    // The folder is taken from the path the DLL itself reports, so the DLL has to be started
    // first.
    winbench::TraceFolder traceFolder(fs::path(trace->GetOutFilePath()).parent_path());
    // This check comes before the floor folder is made, so the early return leaves no such folder
    // behind.
    if (!WritesRecords(trace)) {
        std::fprintf(stderr, "the trace DLL writes no records to %s\n",
                     trace->GetOutFilePath().c_str());
        return 1;
    }
    const fs::path floorFolder = MakeFloorFolder();

    std::vector<winbench::Way> ways = winbench::RecordWays({&traceFolder, floorFolder});
    for (winbench::Way& way : winbench::SwitchWays({&traceFolder, floorFolder})) {
        ways.push_back(std::move(way));
    }
    for (winbench::Way& piece : winbench::PieceWays(floorFolder)) ways.push_back(std::move(piece));
    // The match is a case-sensitive substring of "case/way", so TEXT can pick a whole case or one
    // way across several cases.
    ways.erase(std::remove_if(ways.begin(), ways.end(),
                              [&](const winbench::Way& way) {
                                  return way.name.find(settings.ways) == std::string::npos;
                              }),
               ways.end());
    bool failed = false;
    const auto results = winbench::RunInterleaved(ways, settings, failed);

    // The DLL is stopped before its files are removed, since Windows can refuse to delete a file
    // that is still open.
    winbench::StopTrace();
    traceFolder.RemoveAddedFiles();
    std::error_code error;
    // The error_code overload does not throw on a failed removal, so the report below is still
    // printed.
    fs::remove_all(floorFolder, error);

    winbench::PrintReport(results, settings);
    if (failed) std::fprintf(stderr, "a floor's write failed: its figures are not valid\n");
    // The report is printed even after a failed floor write; the exit code 1 tells scripts not to
    // use it.
    return failed ? 1 : 0;
}
