/*
 * Supplies the benchmarks with one fixed record, its finished line, a scratch folder and a
 * configured trace object. Shared state sits in function-local statics, built on first use and
 * cleaned up by their destructors at normal exit. TraceObjectWith ties these together: it directs
 * the library's data into the scratch folder, writes the settings file, then replaces the trace
 * object.
 */
#include "BenchSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>

#include "PreltaTrace.h"

namespace fs = std::filesystem;

namespace bench {

const Record& SampleRecord()
{
    static const Record record{"BENCH", "/home/dev/src/core/worker.cpp", 42,
                               "queue drained; 17 queued"};
    return record;
}

std::string SampleFileName()
{
    const std::string& path = SampleRecord().sourceFile;
    return path.substr(path.find_last_of('/') + 1);
}

std::string SampleLine()
{
    const Record& record = SampleRecord();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "[%4d-%02d-%02d %02d:%02d:%02d]", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    // The pieces add up to 80 bytes: 21 of stamp, 6 of level, 6 of tag and space, 10 of file name,
    // 12 of line number with its brackets, 24 of text and the newline.
    return std::string(stamp) + " WARN " + record.tag + " " + SampleFileName() + "(line " +
           std::to_string(record.line) + "):  " + record.text + "\n";
}

namespace {

// Removes the scratch folder at exit, trace files and all.
struct ScratchOwner {
    fs::path folder;
    ScratchOwner()
    {
        // mkdtemp replaces the six X in place, so it needs a writable string, which afterwards
        // holds the real path.
        std::string pattern = (fs::temp_directory_path() / "preltatrace-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        folder = pattern;
    }
    ~ScratchOwner()
    {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

}  // namespace

std::basic_string<prelta_char16> Utf16Of(const std::string& text)
{
    std::basic_string<prelta_char16> utf16;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // Bytes C3 A9 give (03 << 6) | 29 = E9, all in hex; ++i consumes the second byte.
        const unsigned unit = byte < 0x80 ? byte : ((byte & 0x1F) << 6) | (text[++i] & 0x3F);
        utf16 += static_cast<prelta_char16>(unit);
    }
    return utf16;
}

const fs::path& ScratchFolder()
{
    static const ScratchOwner owner;
    return owner.folder;
}

namespace {

// RunInfo.ini beside the benchmark, removed at exit.
struct RunInfoOwner {
    fs::path file = fs::read_symlink("/proc/self/exe").parent_path() / "RunInfo.ini";
    ~RunInfoOwner()
    {
        std::error_code ignored;
        fs::remove(file, ignored);
    }
};

}  // namespace

CPreltaTrace* TraceObjectWith(const std::string& settings)
{
    static const RunInfoOwner runInfo;
    static bool started = false;
    static std::string current;
    // These statics are unguarded, so a change of settings must not overlap another call.
    if (started && settings == current) return CPreltaTrace::instance("bench");
    if (!started) {
        const fs::path appData = ScratchFolder() / "appdata";
        fs::create_directories(appData / "Corvane" / "Tessivo" / "Log");
        setenv("XDG_DATA_HOME", appData.c_str(), 1);
    }
    // The temporary stream closes at the end of this statement, so the settings are complete on
    // disk before the object is started again.
    std::ofstream(runInfo.file) << "[TraceSet]\n" << settings;
    CPreltaTrace::destroy();
    started = true;
    current = settings;
    return CPreltaTrace::instance("bench");
}

CPreltaTrace* TraceObject()
{
    // The initializer runs once, so later calls keep the settings TraceObjectWith last applied.
    static const bool started = (TraceObjectWith(kHostBytesSettings), true);
    (void)started;
    return CPreltaTrace::instance("bench");
}

void BackgroundLoop::Start(std::function<void()> body)
{
    // Set before the thread exists, or its loop could see false and end at once. Call Stop before
    // another Start: assigning to a joinable std::thread terminates the process.
    _running = true;
    _thread = std::thread([this, body = std::move(body)] {
        while (_running.load(std::memory_order_relaxed)) body();
    });
}

void BackgroundLoop::Stop()
{
    _running = false;
    // Waits for a running body to finish, so the caller may then close what it used. Without a
    // Start there is nothing to join.
    if (_thread.joinable()) _thread.join();
}

}  // namespace bench
