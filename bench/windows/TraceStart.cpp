/*
 * Runs the trace DLL with chosen settings by writing RunInfo.ini beside the executable and
 * creating the DLL's object anew. The settings last used are remembered, so a repeated start costs
 * no restart.
 */
#include "TraceStart.h"

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "PreltaTrace.h"

namespace fs = std::filesystem;

namespace winbench {

namespace {

fs::path RunInfoPath()
{
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    return fs::path(std::wstring(path, length)).parent_path() / "RunInfo.ini";
}

bool started = false;
std::string current;

CPreltaTrace* Restart(const std::string& settings)
{
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // object is created.
    std::ofstream(RunInfoPath(), std::ios::binary) << "[TraceSet]\r\n" << settings;
    CPreltaTrace::destroy();
    return CPreltaTrace::instance("bench");
}

}  // namespace

CPreltaTrace* StartTrace(const char* settings)
{
    if (started && current == settings) return CPreltaTrace::instance("bench");
    CPreltaTrace* trace = Restart(settings);
    const fs::path folder = fs::path(trace->GetOutFilePath()).parent_path();
    std::error_code error;
    if (!folder.empty() && !fs::exists(folder, error)) {
        fs::create_directories(folder, error);
        // Starts once more, now that the folder exists.
        trace = Restart(settings);
    }
    started = true;
    current = settings;
    return trace;
}

void StopTrace()
{
    CPreltaTrace::destroy();
    std::error_code error;
    fs::remove(RunInfoPath(), error);
    // Makes the next StartTrace write the file again, even for equal settings.
    started = false;
}

}  // namespace winbench
