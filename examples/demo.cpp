// A host that shows the library at work with its defaults: it traces records
// at every level from a few threads, enough to move on to a second trace file,
// then lists the trace files and their first lines, and says where they are on
// the machine that runs it.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "PathOnThisMachine.h"
#include "PreltaTrace.h"

namespace fs = std::filesystem;

namespace {

constexpr int kThreads = 4;
constexpr int kRecordsPerThread = 1500;

// The library never creates folders; a product's installer makes the Log
// folder. The demo plays the installer: it asks the library where the trace
// file goes, makes its folder and starts the library again.
CPreltaTrace* StartWithLogFolder()
{
    CPreltaTrace* trace = CPreltaTrace::instance("demo");
    const fs::path logFolder = fs::path(trace->GetOutFilePath()).parent_path();
    std::error_code error;
    if (!logFolder.empty() && !fs::exists(logFolder, error)) {
        fs::create_directories(logFolder, error);
        CPreltaTrace::destroy();
        trace = CPreltaTrace::instance("demo");
    }
    return trace;
}

// The macro passes this file's name without the build machine's folders.
void TraceFromThread(int thread)
{
    const std::string tag = "WORKER" + std::to_string(thread);
    for (int i = 0; i < kRecordsPerThread; ++i) {
        const int level = 1 + i % 4;
        PRELTA_TRACE(level, tag,
                     "record " + std::to_string(i) + " of thread " + std::to_string(thread));
    }
}

void ListTraceFiles(const fs::path& folder)
{
    std::error_code error;
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& path : files) {
        std::ifstream file(path);
        std::string firstLine;
        std::getline(file, firstLine);
        std::cout << path.string() << " (" << fs::file_size(path, error) << " bytes)\n"
                  << "    " << firstLine << "\n";
    }
}

}  // namespace

int main()
{
    CPreltaTrace* trace = StartWithLogFolder();
    std::cout << "trace level " << trace->GetTraceLevel() << ", first trace file "
              << trace->GetOutFilePath() << "\n";

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) threads.emplace_back(TraceFromThread, t);
    for (std::thread& thread : threads) thread.join();

    const std::string lastFile = trace->GetOutFilePath();
    CPreltaTrace::destroy();

    std::cout << "last trace file " << lastFile << "\n\n";
    const fs::path folder = fs::path(lastFile).parent_path();
    ListTraceFiles(folder);
    std::cout << "\ntrace files on this machine: " << PathOnThisMachine(folder.string()) << "\n";
    return 0;
}
