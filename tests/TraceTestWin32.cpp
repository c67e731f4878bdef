// The test support's Windows side. The tests run under Wine, in a prefix of
// the build folder's own; they refuse to write into a real user's folders.
#include <windows.h>

#include <process.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include "ProcessStartWin32.h"
#include "TraceTestSupport.h"

namespace {

// Wine's ntdll exports wine_get_version and that of Windows does not. The functions that reach the
// real AppData entry ask this first.
bool RunningUnderWine()
{
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// A null module means the running executable. A returned length of MAX_PATH means the path was cut
// short, so it counts as a failure and gives an empty path.
fs::path ModuleFolder(HMODULE module)
{
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return fs::path();
    return fs::path(std::string(path, length)).parent_path();
}

// Read and written wide, so that folder names outside the ANSI code page
// arrive whole.
const wchar_t kUserShellFolders[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

// The prefix's own AppData entry, kept while a test has moved it.
struct ShellFolderEntry {
    // REG_NONE marks that nothing is saved; RedirectAppDataFolder and RestoreAppDataFolder both
    // decide by it.
    DWORD type = REG_NONE;
    std::wstring value;
};
ShellFolderEntry savedAppData;

LSTATUS SetAppDataEntry(DWORD type, const std::wstring& value)
{
    // The registry wants the size in bytes with the closing null: "ab" counts as 3 characters of 2
    // bytes, so 6.
    return RegSetKeyValueW(HKEY_CURRENT_USER, kUserShellFolders, L"AppData", type, value.c_str(),
                           static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

}  // namespace

fs::path ExecutableFolder()
{
    return ModuleFolder(nullptr);
}

fs::path LibraryFolder()
{
    // This finds the library only if it is already loaded, and does not load it; otherwise the
    // path is empty.
    const HMODULE library = GetModuleHandleA("PreltaTrace.dll");
    return library != nullptr ? ModuleFolder(library) : fs::path();
}

// Windows keeps the user's folders in the registry, which the shell reads on
// every call: in the private prefix the tests may move AppData there.
bool RedirectAppDataFolder(const fs::path& folder)
{
    if (!RunningUnderWine()) return false;
    // Only the first redirection saves the entry. A second one within a test would otherwise save
    // the test's own folder as the original.
    if (savedAppData.type == REG_NONE) {
        wchar_t value[MAX_PATH] = {};
        // The size is in bytes and leaves out the last character, which stays zero and ends the
        // string.
        DWORD size = sizeof value - sizeof(wchar_t);
        DWORD type = REG_NONE;
        // RRF_NOEXPAND returns variables such as %USERPROFILE% as they stand. Together with the
        // saved type this lets the entry be put back in its original form.
        if (RegGetValueW(HKEY_CURRENT_USER, kUserShellFolders, L"AppData",
                         RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, &type, value,
                         &size) != ERROR_SUCCESS) {
            return false;
        }
        savedAppData = {type, value};
    }
    return SetAppDataEntry(REG_SZ, folder.native()) == ERROR_SUCCESS;
}

void RestoreAppDataFolder()
{
    // TearDown calls this after each test, also when no test moved the folder.
    if (savedAppData.type == REG_NONE) return;
    SetAppDataEntry(savedAppData.type, savedAppData.value);
    // Back to REG_NONE, so that the next redirection saves the entry anew.
    savedAppData = {};
}

bool SystemAppDataFolder(fs::path& folder)
{
    if (!RunningUnderWine()) {
        // This records a failure but does not stop SetUp. SetUp goes on to UseAppDataFolder, which
        // is refused outside Wine as well, and its assertion then ends the set-up.
        ADD_FAILURE() << "the Windows tests run only under Wine, in a private prefix";
        return false;
    }
    char path[MAX_PATH] = {};
    // FALSE asks for the path without creating the folder.
    if (!SHGetSpecialFolderPathA(nullptr, path, CSIDL_APPDATA, FALSE)) return false;
    folder = path;
    return true;
}

int RunWithoutAppDataFolder(int (* /*body*/)(), const fs::path& /*root*/)
{
    return -1;  // every Windows user has an application-data folder
}

bool SlashSeparates()
{
    return false;
}

std::string TraceTest::LineEnd()
{
    return "\r\n";
}

int ProcessId()
{
    return _getpid();
}

int ThreadCount()
{
    // A thread snapshot covers the whole system whatever process number is passed, so the loop
    // counts only entries owned by this process.
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return -1;
    int count = 0;
    THREADENTRY32 entry{};
    // Thread32First fails unless the size is set beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
    }
    CloseHandle(snapshot);
    return count;
}

std::tm LocalTimeOf(std::time_t time)
{
    std::tm local{};
    // Microsoft's localtime_s takes the result first and the time second.
    localtime_s(&local, &time);
    return local;
}

unsigned AnsiCodePage()
{
    return GetACP();
}

bool HeldFilesResistRemoval()
{
    return true;
}

// Sharing for writing lets the file be opened while a writer has it open. Sharing for deletion is
// left out, which is why HeldFilesResistRemoval returns true here.
FileFollower::FileFollower(const fs::path& file)
    : _handle(reinterpret_cast<std::intptr_t>(
          CreateFileA(file.string().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)))
{
}

FileFollower::~FileFollower()
{
    if (IsOpen()) CloseHandle(reinterpret_cast<HANDLE>(_handle));
}

bool FileFollower::IsOpen() const
{
    // CreateFileA reports failure with INVALID_HANDLE_VALUE, not with null.
    return reinterpret_cast<HANDLE>(_handle) != INVALID_HANDLE_VALUE;
}

std::string FileFollower::ReadNew()
{
    std::string content;
    char chunk[4096];
    DWORD length = 0;
    // At the end of the file ReadFile succeeds with length 0, which ends the loop. The handle
    // keeps its position, so the next call returns only what was added since.
    while (IsOpen() &&
           ReadFile(reinterpret_cast<HANDLE>(_handle), chunk, sizeof chunk, &length, nullptr) &&
           length > 0) {
        content.append(chunk, length);
    }
    return content;
}

// Detached from the console, so that its output goes nowhere.
TestProcess::TestProcess(const std::string& test) : _process(0)
{
    wchar_t program[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return;
    // The quotes keep a program path with spaces in one piece. The test name is widened character
    // by character, which suits plain ASCII names.
    std::wstring commandLine = L"\"" + std::wstring(program, length) +
                               L"\" --gtest_also_run_disabled_tests --gtest_filter=" +
                               std::wstring(test.begin(), test.end());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (StartedAfterRetries([&] {
            // With no separate program name, Windows takes the program from the command line.
            // CreateProcessW may change that text in place, so it gets a writable buffer. FALSE
            // means the child inherits no handles.
            return CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE,
                                  DETACHED_PROCESS, nullptr, nullptr, &startup, &process) != FALSE;
        })) {
        // Only the process handle is needed, for Wait; that one stays open until Wait closes it.
        CloseHandle(process.hThread);
        _process = reinterpret_cast<std::intptr_t>(process.hProcess);
    }
}

TestProcess::~TestProcess()
{
    // With a limit of 0 this ends a process that is still running, and it closes the handle in
    // either case.
    if (IsStarted()) Wait(0);
}

bool TestProcess::IsStarted() const
{
    return _process != 0;
}

int TestProcess::Wait(int limitSeconds)
{
    if (!IsStarted()) return -1;
    const HANDLE process = reinterpret_cast<HANDLE>(_process);
    // As a DWORD this is 0xFFFFFFFF, which the cast at the end turns back into -1. It is also the
    // exit code given to a process that has to be terminated.
    DWORD exitCode = static_cast<DWORD>(-1);
    if (WaitForSingleObject(process, static_cast<DWORD>(limitSeconds) * 1000) != WAIT_OBJECT_0) {
        TerminateProcess(process, exitCode);
        // TerminateProcess only starts the ending. Waiting makes sure the process is gone before
        // the caller goes on.
        WaitForSingleObject(process, INFINITE);
    } else if (!GetExitCodeProcess(process, &exitCode)) {
        exitCode = static_cast<DWORD>(-1);
    }
    CloseHandle(process);
    // Marks the process as collected, so a later Wait or the destructor does not use the closed
    // handle.
    _process = 0;
    return static_cast<int>(exitCode);
}

long long SystemWritesSoFar()
{
    return -1;  // Wine counts no I/O operations of a process
}

int RunnableThreadsOfTheSystem()
{
    return -1;  // no count of the threads waiting for a processor
}

int ProcessorsOfThisProcess()
{
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    // If the mask cannot be read, one processor is assumed.
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) return 1;
    int count = 0;
    // Each step clears the lowest set bit, so the loop runs once per processor: binary 1011
    // becomes 1010, 1000, then 0, giving 3.
    for (; process != 0; process &= process - 1) ++count;
    return count;
}
