// What preltatrace-check asks of POSIX systems (Linux).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "config/IniText.h"
#include "platform/CheckPlatform.h"

namespace prelta::platform {

namespace {

// This process's command-line arguments, from /proc/self/cmdline.
std::vector<std::string> CommandLineArguments()
{
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::vector<std::string> arguments;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\0', start);
        arguments.push_back(text.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return arguments;
}

bool RealPath(const std::string& path, std::string& real)
{
    char buffer[PATH_MAX];
    if (realpath(path.c_str(), buffer) == nullptr) return false;
    real = buffer;
    return true;
}

// The folder part of path: "." for a bare name, "/" for a name in the root.
std::string FolderOf(const std::string& path)
{
    const std::size_t separator = path.rfind('/');
    if (separator == std::string::npos) return ".";
    return separator == 0 ? "/" : path.substr(0, separator);
}

}  // namespace

// The executable's own path with its links resolved, as /proc/self/exe gives
// it to a running host; for a file that is not there, its folder's.
bool ArgumentExecutableFolder(int index, std::string& folder)
{
    const std::vector<std::string> arguments = CommandLineArguments();
    if (index < 0 || static_cast<std::size_t>(index) >= arguments.size()) return false;
    const std::string& argument = arguments[static_cast<std::size_t>(index)];
    if (argument.empty()) return false;
    std::string real;
    if (RealPath(argument, real)) {
        folder = real.substr(0, real.rfind('/'));
        return true;
    }
    if (!RealPath(FolderOf(argument), real)) return false;
    folder = real == "/" ? std::string() : real;
    return true;
}

PathKind ArgumentPathKind(int index)
{
    const std::vector<std::string> arguments = CommandLineArguments();
    if (index < 0 || static_cast<std::size_t>(index) >= arguments.size()) return PathKind::kNothing;
    const std::string& argument = arguments[static_cast<std::size_t>(index)];
    return argument.empty() ? PathKind::kNothing : LookAtPath(argument).kind;
}

// An ELF executable of another class than the library's fails to load with
// a message of the system's own loader; nothing is said here.
bool ArgumentCannotLoadLibrary(int, std::string&, std::string&)
{
    return false;
}

std::vector<std::string> NamesDifferingInCase(const std::string& folder, const std::string& name)
{
    std::vector<std::string> names;
    DIR* const entries = opendir(folder.empty() ? "/" : folder.c_str());
    if (entries == nullptr) return names;
    while (const dirent* entry = readdir(entries)) {
        const std::string entryName = entry->d_name;
        if (entryName != name && EqualsIgnoringCase(entryName, name)) names.push_back(entryName);
    }
    closedir(entries);
    std::sort(names.begin(), names.end());
    return names;
}

bool CanOpenForWriting(const std::string& path)
{
    struct stat info {
    };
    if (stat(path.c_str(), &info) == 0) {
        return !S_ISDIR(info.st_mode) && access(path.c_str(), W_OK) == 0;
    }
    return access(FolderOf(path).c_str(), W_OK | X_OK) == 0;
}

std::string DisplayText(const std::string& path)
{
    return path;
}

std::string LongFormText(const std::string& path)
{
    return path;
}

// The folder in single quotes, each of its own quotes written as '\''.
std::string MakeFolderCommand(const std::string& folder)
{
    std::string quoted = "'";
    for (const char c : folder) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return "mkdir -p " + quoted + "'";
}

void WriteOutput(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

std::string ReadFileText(const std::string& path)
{
    std::string text;
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return text;
    struct stat info {
    };
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
        static_cast<std::uint64_t>(info.st_size) <= kMaxIniFileSize) {
        char chunk[4096];
        ssize_t got;
        while ((got = read(fd, chunk, sizeof chunk)) > 0)
            text.append(chunk, static_cast<std::size_t>(got));
    }
    close(fd);
    return text;
}

}  // namespace prelta::platform
