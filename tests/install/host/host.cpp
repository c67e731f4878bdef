// Traces one record through an installed PreltaTrace and checks that it is
// the last line of the trace file. Exits 0 when it is.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "PreltaTrace.h"

namespace fs = std::filesystem;

namespace {

// The library never creates folders: make the Log folder, as an installer
// would, and start the library again so that it opens its file there.
CPreltaTrace* StartWithLogFolder()
{
    CPreltaTrace* trace = CPreltaTrace::instance("host");
    const fs::path logFolder = fs::path(trace->GetOutFilePath()).parent_path();
    std::error_code error;
    if (!logFolder.empty() && !fs::exists(logFolder, error)) {
        fs::create_directories(logFolder, error);
        CPreltaTrace::destroy();
        trace = CPreltaTrace::instance("host");
    }
    return trace;
}

// __FILE__ as a macro's record shows it: the file name without its folders,
// whichever separator the compiler wrote.
std::string SourceFileAsWritten(const std::string& path)
{
    const std::size_t separator = path.find_last_of("/\\");
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

std::string LastLine(const std::string& path)
{
    std::ifstream file(path);
    std::string line;
    std::string last;
    while (std::getline(file, line)) last = line;
    return last;
}

}  // namespace

int main()
{
    CPreltaTrace* trace = StartWithLogFolder();
    const int line = __LINE__ + 1;
    PRELTA_WARN("HOST", "installed library " + std::to_string(trace->GetTraceLevel()));
    PRELTA_INFO("HOST", "dropped at the default level 3");

    const std::string path = trace->GetOutFilePath();
    CPreltaTrace::destroy();

    const std::string expected = "] WARN HOST " + SourceFileAsWritten(__FILE__) + "(line " +
                                 std::to_string(line) + "):  installed library 3";
    const std::string last = LastLine(path);
    std::cout << path << ": " << last << "\n";
    const bool found = last.size() > expected.size() &&
                       last.compare(last.size() - expected.size(), expected.size(), expected) == 0;
    if (!found) std::cout << "expected the line to end with: " << expected << "\n";
    return found ? 0 : 1;
}
