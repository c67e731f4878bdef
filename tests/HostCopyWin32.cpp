// Copies of the test host on Windows, made and started through the wide
// functions, so that the folder's name reaches the system whole.
#include <windows.h>

#include <winternl.h>

#include "HostCopy.h"
#include "TraceTestSupport.h"

namespace {

std::wstring OwnPath()
{
    std::wstring path(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
    path.resize(length < path.size() ? length : 0);
    return path;
}

// The native call under CreateProcessW, declared here as ntdll exports it.
struct UserProcessInformation {
    ULONG length;
    HANDLE process;
    HANDLE thread;
    CLIENT_ID clientId;
    BYTE imageInformation[256];  // SECTION_IMAGE_INFORMATION, unused here
};
extern "C" {
NTSTATUS NTAPI RtlCreateProcessParameters(RTL_USER_PROCESS_PARAMETERS** parameters,
                                          UNICODE_STRING* imagePath, UNICODE_STRING* dllPath,
                                          UNICODE_STRING* currentFolder,
                                          UNICODE_STRING* commandLine, PWSTR environment,
                                          UNICODE_STRING* windowTitle, UNICODE_STRING* desktop,
                                          UNICODE_STRING* shellInfo, UNICODE_STRING* runtimeData);
void NTAPI RtlDestroyProcessParameters(RTL_USER_PROCESS_PARAMETERS* parameters);
NTSTATUS NTAPI RtlCreateUserProcess(UNICODE_STRING* ntImagePath, ULONG attributes,
                                    RTL_USER_PROCESS_PARAMETERS* parameters, void* processSecurity,
                                    void* threadSecurity, HANDLE parent, BOOLEAN inheritHandles,
                                    HANDLE debugPort, HANDLE token,
                                    UserProcessInformation* information);
NTSTATUS NTAPI NtResumeThread(HANDLE thread, ULONG* suspendCount);
}

// Starts program with the ASCII arguments and returns the process, or null.
// CreateProcessW refuses programs whose path is 260 characters or more; its
// native call underneath does not, and gives the child the whole path. The
// child inherits the environment and current folder, but no console: its
// output is not wanted. (Wine runs such a process as any other; the tests run
// only there.)
HANDLE StartProcess(const std::wstring& program, const std::string& arguments)
{
    const std::wstring commandLine =
        L"\"" + program + L"\" " + std::wstring(arguments.begin(), arguments.end());
    UNICODE_STRING imagePath, command, ntImagePath;
    RtlInitUnicodeString(&imagePath, program.c_str());
    RtlInitUnicodeString(&command, commandLine.c_str());
    if (!RtlDosPathNameToNtPathName_U(program.c_str(), &ntImagePath, nullptr, nullptr)) {
        return nullptr;
    }
    RTL_USER_PROCESS_PARAMETERS* parameters = nullptr;
    UserProcessInformation started{};
    started.length = sizeof started;
    const bool created =
        RtlCreateProcessParameters(&parameters, &imagePath, nullptr, nullptr, &command, nullptr,
                                   nullptr, nullptr, nullptr, nullptr) == 0 &&
        RtlCreateUserProcess(&ntImagePath, OBJ_CASE_INSENSITIVE, parameters, nullptr, nullptr,
                             nullptr, FALSE, nullptr, nullptr, &started) == 0;
    if (parameters != nullptr) RtlDestroyProcessParameters(parameters);
    RtlFreeUnicodeString(&ntImagePath);
    if (!created) return nullptr;
    NtResumeThread(started.thread, nullptr);
    CloseHandle(started.thread);
    return started.process;
}

}  // namespace

// The C runtime under std::filesystem stops at 260 characters; the wide
// Win32 calls do not.
void RemoveFolderTree(const fs::path& folder)
{
    WIN32_FIND_DATAW entry;
    const HANDLE search = FindFirstFileW((folder / L"*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..") continue;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveFolderTree(folder / name);
            } else {
                DeleteFileW((folder / name).c_str());
            }
        } while (FindNextFileW(search, &entry));
        FindClose(search);
    }
    RemoveDirectoryW(folder.c_str());
}

int RunHostCopy(const fs::path& folder)
{
    const fs::path copy = folder / "host.exe";
    const fs::path library = LibraryFolder() / "PreltaTrace.dll";
    if (!CopyFileW(OwnPath().c_str(), copy.c_str(), FALSE) ||
        !CopyFileW(library.c_str(), (folder / "PreltaTrace.dll").c_str(), FALSE)) {
        return -1;
    }
    const HANDLE process = StartProcess(copy.native(), kHostCopyArguments);
    if (process == nullptr) return -1;
    WaitForSingleObject(process, INFINITE);
    DWORD exitCode = 0;
    const bool exited = GetExitCodeProcess(process, &exitCode) != 0;
    CloseHandle(process);
    return exited ? static_cast<int>(exitCode) : -1;
}

std::string FolderNamesUntestableBecause()
{
    const UINT codePage = GetACP();
    if (codePage == 1252) return std::string();
    return "the ANSI code page is " + std::to_string(codePage) +
           ", not 1252: the folder names would test other cases (Wine takes it from the locale;"
           " LC_ALL=C.UTF-8 gives 1252)";
}
