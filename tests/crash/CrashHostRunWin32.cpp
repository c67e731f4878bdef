// Running the crash host on Windows.
#include <windows.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include "CrashHostRun.h"
#include "MarkerWatch.h"
#include "ProcessStartWin32.h"

namespace {

// The host is expected in the test program's own folder. A path that does not fit is cut short and
// reported with the buffer's full size, so a length of MAX_PATH counts as failure and gives an
// empty string.
std::wstring HostPath()
{
    wchar_t program[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return std::wstring();
    return (std::filesystem::path(std::wstring(program, length)).parent_path() / "crash_host.exe")
        .wstring();
}

// Passes every exception on; the tests only need an address of their own to compare.
LONG WINAPI TestFaultFilter(EXCEPTION_POINTERS*)
{
    return EXCEPTION_CONTINUE_SEARCH;
}

// Set by InstallTestFaultHandler, which must run before RemoveTestFaultHandler puts it back.
LPTOP_LEVEL_EXCEPTION_FILTER savedTestFilter = nullptr;

}  // namespace

std::string Describe(const HostEnd& end)
{
    if (!end.ended) return "not ended";
    // Room enough for 0x, the eight digits of a 32-bit code such as 0xC0000005, and the
    // terminator.
    char code[16];
    std::snprintf(code, sizeof code, "0x%lX", static_cast<unsigned long>(end.status));
    return std::string("exit code ") + code;
}

// Detached from the console, so that what Wine's debugger prints of an
// unhandled exception goes nowhere.
HostEnd RunCrashHost(const std::string& crashCase, const std::filesystem::path& traceFile,
                     const std::string& marker, int limitSeconds)
{
    HostEnd end;
    // The quotes keep a path with spaces in one piece. The case name is widened character by
    // character, which suits ASCII names only.
    std::wstring commandLine =
        L"\"" + HostPath() + L"\" " + std::wstring(crashCase.begin(), crashCase.end());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!StartedAfterRetries([&] {
            // CreateProcessW may write into the command line, so it gets the string's own buffer
            // and not a constant.
            return CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE,
                                  DETACHED_PROCESS, nullptr, nullptr, &startup, &process) != FALSE;
        })) {
        return end;
    }
    // Only the process handle is needed from here on; the thread handle would otherwise stay open.
    CloseHandle(process.hThread);
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::seconds(limitSeconds);
    MarkerWatch watch(traceFile, marker);
    // The 2 ms wait paces the loop and returns at once when the host ends.
    while (WaitForSingleObject(process.hProcess, 2) == WAIT_TIMEOUT) {
        if (Clock::now() > deadline) {
            TerminateProcess(process.hProcess, 1);
            // TerminateProcess does not wait for the end, so this does; only then is the host
            // surely gone when the next run starts.
            WaitForSingleObject(process.hProcess, INFINITE);
            CloseHandle(process.hProcess);
            return end;
        }
        watch.Look();
    }
    DWORD exitCode = 0;
    end.ended = GetExitCodeProcess(process.hProcess, &exitCode) != FALSE;
    end.status = exitCode;
    CloseHandle(process.hProcess);
    end.secondsAfterMarker = watch.SecondsSinceSeen();
    return end;
}

bool CrashesAreExceptions()
{
    return true;
}

namespace {

// Wine's ntdll exports wine_get_version and the one of Windows does not, so finding the name tells
// them apart.
bool RunningUnderWine()
{
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace

std::string CrashLineMayOverlapBecause(const std::string& crashCase)
{
    // Only this case has a second thread writing records while the crash line is written.
    if (RunningUnderWine() && crashCase == "beside-writer") {
        return "Wine's appending write is not atomic, and the crash line does not wait for the "
               "append lock";
    }
    return std::string();
}

std::string CrashUnrecordableBecause(const std::string& crashCase)
{
    if (RunningUnderWine() && crashCase == "stack-overflow") {
        return "Wine ends a first thread that overflows its stack without an exception";
    }
    return std::string();
}

// Both read by putting something in their place and the previous one back.
std::string CurrentCrashHandlers()
{
    // SetUnhandledExceptionFilter returns the filter it replaces, which is how the current one is
    // learnt; the second call must follow at once, as the default handling applies in between.
    const LPTOP_LEVEL_EXCEPTION_FILTER filter = SetUnhandledExceptionFilter(nullptr);
    SetUnhandledExceptionFilter(filter);
    using AbortHandler = void (*)(int);
    const AbortHandler abortHandler = std::signal(SIGABRT, SIG_DFL);
    std::signal(SIGABRT, abortHandler);
    return "filter:" + std::to_string(reinterpret_cast<std::uintptr_t>(filter)) +
           " abort:" + std::to_string(reinterpret_cast<std::uintptr_t>(abortHandler));
}

std::string CurrentFaultHandler()
{
    const LPTOP_LEVEL_EXCEPTION_FILTER filter = SetUnhandledExceptionFilter(nullptr);
    SetUnhandledExceptionFilter(filter);
    return "filter:" + std::to_string(reinterpret_cast<std::uintptr_t>(filter));
}

void InstallTestFaultHandler()
{
    savedTestFilter = SetUnhandledExceptionFilter(TestFaultFilter);
}

void InstallDefaultFaultHandling()
{
    // The filter replaced here is dropped, and savedTestFilter keeps the one from before the
    // test's own.
    SetUnhandledExceptionFilter(nullptr);
}

void RemoveTestFaultHandler()
{
    SetUnhandledExceptionFilter(savedTestFilter);
}
