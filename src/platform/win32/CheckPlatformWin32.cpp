// What preltatrace-check asks of Windows. The host's path comes from the wide
// command line, so that a folder name the ANSI code page cannot spell reaches
// the tool whole, and takes the narrow form start-up would give it.
#include <windows.h>

#include <shellapi.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "config/IniText.h"
#include "platform/CheckPlatform.h"
#include "platform/win32/NarrowFolderWin32.h"

namespace prelta::platform {

namespace {

std::wstring WideText(const std::string& text, UINT codePage)
{
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0);
    if (length <= 0) return std::wstring();
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), size, &wide[0], length);
    return wide;
}

std::string Utf8Text(const std::wstring& wide)
{
    const int size = static_cast<int>(wide.size());
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return std::string();
    std::string text(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, &text[0], length, nullptr, nullptr);
    return text;
}

bool CommandLineArgument(int index, std::wstring& argument)
{
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (arguments == nullptr) return false;
    const bool found = index >= 0 && index < count;
    if (found) argument = arguments[index];
    LocalFree(arguments);
    return found && !argument.empty();
}

bool FullPath(const std::wstring& path, std::wstring& full)
{
    const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) return false;
    std::wstring buffer(size, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), size, &buffer[0], nullptr);
    if (length == 0 || length >= size) return false;
    full = buffer.substr(0, length);
    return true;
}

bool IsFolder(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The long form of path where GetLongPathNameW gives one.
bool LongForm(const std::wstring& path, std::wstring& longForm)
{
    const DWORD size = GetLongPathNameW(path.c_str(), nullptr, 0);
    if (size == 0) return false;
    std::wstring buffer(size, L'\0');
    const DWORD length = GetLongPathNameW(path.c_str(), &buffer[0], size);
    if (length == 0 || length >= size) return false;
    longForm = buffer.substr(0, length);
    return true;
}

// The file's first size bytes, or fewer when it is shorter; nothing when it
// cannot be opened.
std::string FileStart(const std::wstring& path, DWORD size)
{
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::string();
    std::string bytes(size, '\0');
    DWORD got = 0;
    if (!ReadFile(file, &bytes[0], size, &got, nullptr)) got = 0;
    CloseHandle(file);
    bytes.resize(got);
    return bytes;
}

unsigned LittleEndian(const std::string& bytes, std::size_t at, std::size_t size)
{
    unsigned value = 0;
    for (std::size_t i = size; i > 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i - 1]);
    }
    return value;
}

// The machine type in the file header of a Windows executable (after "MZ",
// at the offset its DOS header names, "PE\0\0"); 0 when the file is none.
unsigned MachineType(const std::wstring& path)
{
    constexpr DWORD kHeaderBytes = 4096;
    constexpr std::size_t kPeOffsetAt = 0x3C;
    const std::string bytes = FileStart(path, kHeaderBytes);
    if (bytes.size() < kPeOffsetAt + 4 || bytes.compare(0, 2, "MZ") != 0) return 0;
    const std::size_t pe = LittleEndian(bytes, kPeOffsetAt, 4);
    if (pe > bytes.size() - 6 || bytes.compare(pe, 4, std::string("PE\0\0", 4)) != 0) return 0;
    return LittleEndian(bytes, pe + 4, 2);
}

const char* MachineName(unsigned machine)
{
    switch (machine) {
        case IMAGE_FILE_MACHINE_I386:
            return "32-bit (x86)";
        case IMAGE_FILE_MACHINE_AMD64:
            return "64-bit (x64)";
        case IMAGE_FILE_MACHINE_ARM64:
            return "ARM64";
        default:
            return "of another machine type";
    }
}

// The machine type this tool, and the DLL built with it, is for.
constexpr unsigned kLibraryMachine =
    sizeof(void*) == 8 ? IMAGE_FILE_MACHINE_AMD64 : IMAGE_FILE_MACHINE_I386;

// The folder part of path, at its last separator: "." for a bare name.
std::string FolderOf(const std::string& path)
{
    const std::size_t separator = path.find_last_of("\\/");
    return separator == std::string::npos ? std::string(".") : path.substr(0, separator);
}

bool CanOpen(const std::string& path, DWORD access, DWORD flags)
{
    const HANDLE handle =
        CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    CloseHandle(handle);
    return true;
}

}  // namespace

bool ArgumentExecutableFolder(int index, std::string& folder)
{
    std::wstring argument;
    std::wstring executable;
    if (!CommandLineArgument(index, argument) || !FullPath(argument, executable)) return false;
    const std::size_t separator = executable.rfind(L'\\');
    if (separator == std::wstring::npos) return false;
    const std::wstring executableFolder = executable.substr(0, separator);
    return IsFolder(executableFolder) && NarrowFolder(executableFolder, 0, folder);
}

PathKind ArgumentPathKind(int index)
{
    std::wstring argument;
    if (!CommandLineArgument(index, argument)) return PathKind::kNothing;
    const DWORD attributes = GetFileAttributesW(argument.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::kNothing;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return PathKind::kFolder;
    if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return PathKind::kOther;
    return PathKind::kFile;
}

bool ArgumentCannotLoadLibrary(int index, std::string& why, std::string& mend)
{
    std::wstring argument;
    if (!CommandLineArgument(index, argument)) return false;
    const unsigned machine = MachineType(argument);
    if (machine == 0 || machine == kLibraryMachine) return false;
    why = std::string("the executable is ") + MachineName(machine) +
          ", the PreltaTrace.dll of "
          "this tool " +
          MachineName(kLibraryMachine) + ": the host cannot load it";
    mend = std::string("give the host the PreltaTrace.dll built for ") + MachineName(machine) +
           " programs, and check it with the preltatrace-check beside that DLL";
    return true;
}

std::vector<std::string> NamesDifferingInCase(const std::string&, const std::string&)
{
    return std::vector<std::string>();
}

// An existing file opened for writing as it is (nothing is truncated); for a
// missing one, its folder opened with the right to add a file to it.
bool CanOpenForWriting(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
               CanOpen(path, GENERIC_WRITE, FILE_ATTRIBUTE_NORMAL);
    }
    return CanOpen(FolderOf(path), FILE_ADD_FILE, FILE_FLAG_BACKUP_SEMANTICS);
}

std::string DisplayText(const std::string& path)
{
    return Utf8Text(WideText(path, CP_ACP));
}

// The longest part of the path that exists, in its long form, followed by
// the rest as it is.
std::string LongFormText(const std::string& path)
{
    const std::wstring wide = WideText(path, CP_ACP);
    std::size_t end = wide.size();
    while (end > 0) {
        std::wstring longForm;
        if (LongForm(wide.substr(0, end), longForm)) return Utf8Text(longForm + wide.substr(end));
        const std::size_t separator = wide.find_last_of(L"\\/", end - 1);
        if (separator == std::wstring::npos || separator == 0) break;
        end = separator;
    }
    return Utf8Text(wide);
}

// cmd's mkdir makes the folders above too.
std::string MakeFolderCommand(const std::string& folder)
{
    return "mkdir \"" + DisplayText(folder) + "\"";
}

void WriteOutput(const std::string& text)
{
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (output != INVALID_HANDLE_VALUE && GetConsoleMode(output, &mode)) {
        const std::wstring wide = WideText(text, CP_UTF8);
        DWORD written = 0;
        WriteConsoleW(output, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

std::string ReadFileText(const std::string& path)
{
    std::string text;
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return text;
    LARGE_INTEGER size{};
    if (GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &size) &&
        static_cast<std::uint64_t>(size.QuadPart) <= kMaxIniFileSize) {
        char chunk[4096];
        DWORD got = 0;
        while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0)
            text.append(chunk, got);
    }
    CloseHandle(file);
    return text;
}

}  // namespace prelta::platform
