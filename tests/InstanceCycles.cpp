// 100 instance/destroy cycles, each tracing a few records: a writing cycle,
// a silent one without the Log folder, and one across a file switch. Run under
// Valgrind, it shows that every object, stream, lock and buffer is released.
// Exits with 0 when the trace files hold what the last cycles wrote.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "PreltaTrace.h"

namespace fs = std::filesystem;

namespace {

constexpr int kCycles = 100;

int CountLines(const fs::path& file)
{
    std::ifstream in(file);
    int lines = 0;
    for (std::string line; std::getline(in, line);) ++lines;
    return lines;
}

bool Fail(const char* what)
{
    std::fprintf(stderr, "instance_cycles: %s\n", what);
    return false;
}

// Traces levels 1 to 4 with the default level 3, so three of four are written.
void TraceFew(CPreltaTrace* trace, const std::string& bigText)
{
    for (int level = 1; level <= 4; ++level) {
        trace->Traceout(level, "CYCLE", __FILE__, level, level == 2 ? bigText : "record");
    }
}

bool RunCycles(const fs::path& logFolder)
{
    const fs::path first = logFolder / "trace_0.txt";
    const std::string bigText(100 * 1024, 'b');  // grows the line buffer past what is kept
    for (int cycle = 0; cycle < kCycles - 1; ++cycle) {
        const bool silent = cycle % 10 == 5;
        if (silent) fs::remove_all(logFolder);
        CPreltaTrace* trace = CPreltaTrace::instance("cycles");
        if (trace != CPreltaTrace::instance("again")) return Fail("instance gave a second object");
        TraceFew(trace, bigText);
        (void)trace->GetOutFilePath();
        CPreltaTrace::destroy();
        if (silent && fs::exists(logFolder)) return Fail("a silent object made the Log folder");
        if (silent) fs::create_directories(logFolder);
        if (!silent && CountLines(first) != 3) return Fail("a cycle did not write its 3 records");
    }
    // The last cycle crosses a file switch.
    CPreltaTrace* trace = CPreltaTrace::instance("cycles");
    for (int i = 0; i <= CPreltaTrace::FILE_MAX_RECORD_COUNT; ++i) {
        trace->Traceout(1, "LAST", __FILE__, i, "record");
    }
    CPreltaTrace::destroy();
    if (CountLines(first) != CPreltaTrace::FILE_MAX_RECORD_COUNT ||
        CountLines(logFolder / "trace_1.txt") != 1) {
        return Fail("the last cycle's records are not where they belong");
    }
    return true;
}

}  // namespace

int main()
{
    char pattern[] = "/tmp/preltatrace-cycles-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return Fail("no temporary folder"), 1;
    const fs::path appData = pattern;
    const fs::path logFolder = appData / "Corvane" / "Tessivo" / "Log";
    fs::create_directories(logFolder);
    setenv("XDG_DATA_HOME", appData.c_str(), 1);

    const bool ok = RunCycles(logFolder);
    std::error_code ignored;
    fs::remove_all(appData, ignored);
    return ok ? 0 : 1;
}
