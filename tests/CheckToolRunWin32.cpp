#include <windows.h>

#include "CheckToolRun.h"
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

}  // namespace

int RunCheckTool(const fs::path& argument, std::string& output)
{
    return RunCheckTool(std::vector<fs::path>{argument}, output);
}

// Started through the wide call, so that the arguments reach the tool whole.
int RunCheckTool(const std::vector<fs::path>& arguments, std::string& output)
{
    const std::wstring tool = (ExecutableFolder() / "preltatrace-check.exe").native();
    std::wstring commandLine = L"\"" + tool + L"\"";
    for (const fs::path& argument : arguments) commandLine += L" \"" + argument.native() + L"\"";
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherited, 0)) return -1;
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = writeEnd;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessW(tool.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0,
                                        nullptr, nullptr, &startup, &process);
    CloseHandle(writeEnd);
    if (!started) {
        CloseHandle(readEnd);
        return -1;
    }
    std::string bytes;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0)
        bytes.append(buffer, got);
    CloseHandle(readEnd);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exitCode = 0;
    const BOOL known = GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    output = WithoutCarriageReturns(bytes);
    return known ? static_cast<int>(exitCode) : -1;
}

bool SystemProfileValue(const fs::path& file, const char* section, const char* key,
                        std::string& value)
{
    char buffer[260] = {};
    const DWORD length =
        GetPrivateProfileStringA(section, key, "", buffer, sizeof buffer, file.string().c_str());
    value.assign(buffer, length);
    return true;
}
