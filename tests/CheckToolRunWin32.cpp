/*
 * Runs the check tool through CreateProcessW with its output and errors sent into two pipes, and
 * reads a key of an ini file through the system's own profile function. A run makes the pipes,
 * starts the process, reads both pipes to their end and only then asks for the exit code; until
 * that succeeds the status stays -1.
 */
#include <windows.h>

#include "CheckToolRun.h"
#include "ProcessStartWin32.h"
#include "TraceTestSupport.h"

namespace {

std::string WithoutCarriageReturns(const std::string& text)
{
    std::string result;
    for (const char c : text) {
        if (c != '\r') result += c;
    }
    return result;
}

// Takes over readEnd and closes it. The loop ends when ReadFile fails, which it does once the pipe
// is empty and its last write end is closed.
std::string ReadAll(HANDLE readEnd)
{
    std::string bytes;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0)
        bytes.append(buffer, got);
    CloseHandle(readEnd);
    return WithoutCarriageReturns(bytes);
}

}  // namespace

// Started through the wide call, so that each argument reaches the tool
// whole. The tool's output and errors are short: each pipe holds all of
// them, so they are read one after the other.
CheckToolRun RunCheckToolWith(const std::vector<fs::path>& arguments)
{
    CheckToolRun run;
    const std::wstring tool = (ExecutableFolder() / "preltatrace-check.exe").native();
    std::wstring commandLine = L"\"" + tool + L"\"";
    for (const fs::path& argument : arguments) commandLine += L" \"" + argument.native() + L"\"";
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE outputRead = nullptr;
    HANDLE outputWrite = nullptr;
    HANDLE errorsRead = nullptr;
    HANDLE errorsWrite = nullptr;
    if (!CreatePipe(&outputRead, &outputWrite, &inherited, 0)) return run;
    if (!CreatePipe(&errorsRead, &errorsWrite, &inherited, 0)) return run;
    // Only the write ends are for the child; the read ends stay in this process.
    SetHandleInformation(outputRead, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(errorsRead, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = outputWrite;
    startup.hStdError = errorsWrite;
    PROCESS_INFORMATION process{};
    const bool started = StartedAfterRetries([&] {
        // CreateProcessW may write to the command line, so it gets the string's own buffer.
        return CreateProcessW(tool.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr,
                              nullptr, &startup, &process) != FALSE;
    });
    // Closed even when the start failed: with no writer left, the reads below end instead of
    // waiting.
    CloseHandle(outputWrite);
    CloseHandle(errorsWrite);
    run.output = ReadAll(outputRead);
    run.errors = ReadAll(errorsRead);
    if (!started) return run;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exitCode = 0;
    if (GetExitCodeProcess(process.hProcess, &exitCode))
        run.exitStatus = static_cast<int>(exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return run;
}

// Windows here has no other user to run the tool as.
CheckToolRun RunCheckToolWithoutWriteAccess(const std::vector<fs::path>&)
{
    return CheckToolRun();
}

// Returns true even for a missing key. A value is cut at 259 bytes, which leaves room in the
// buffer for the terminator.
bool SystemProfileValue(const fs::path& file, const char* section, const char* key,
                        std::string& value)
{
    char buffer[260] = {};
    const DWORD length =
        GetPrivateProfileStringA(section, key, "", buffer, sizeof buffer, file.string().c_str());
    value.assign(buffer, length);
    return true;
}
