// Paths on POSIX systems: the separators, the executable's folder and the
// application-data folder.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/Platform.h"

namespace prelta::platform {

const char kPathSeparators[] = "/\\";
const char* const kOpenPathSeparators = kPathSeparators;
const std::string_view kLineEnd = "\n";
const char kPreferredSeparator = '/';

// The C library's backward search for each separator, the second only after
// the first one found.
std::size_t AfterLastPathSeparator(const char* path, std::size_t size)
{
    const auto* slash = static_cast<const char*>(memrchr(path, '/', size));
    const std::size_t start = slash == nullptr ? 0 : static_cast<std::size_t>(slash - path) + 1;
    const auto* backslash = static_cast<const char*>(memrchr(path + start, '\\', size - start));
    return backslash == nullptr ? start : static_cast<std::size_t>(backslash - path) + 1;
}

bool ExecutableFolder(std::string& folder)
{
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof path)
        return false;  // failed or truncated
    const std::string executable(path, static_cast<size_t>(length));
    folder = executable.substr(0, executable.rfind('/'));
    return true;
}

namespace {

bool IsAbsolute(const char* path)
{
    return path != nullptr && path[0] == '/';
}

// The home folder: $HOME when set, otherwise the password database's entry.
bool HomeFolder(std::string& folder)
{
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') {
        folder = home;
        return true;
    }
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr || found->pw_dir[0] == '\0') {
        return false;
    }
    folder = found->pw_dir;
    return true;
}

}  // namespace

// $XDG_DATA_HOME when it is absolute (relative values are ignored, as the XDG
// rules ask), otherwise ~/.local/share. POSIX paths have no such limit on
// their length as narrow Windows paths.
bool AppDataFolder(std::string& folder, std::size_t /*foldersBelow*/)
{
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (IsAbsolute(dataHome)) {
        folder = dataHome;
    } else if (HomeFolder(folder)) {
        folder += "/.local/share";
    } else {
        return false;
    }
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return true;
}

}  // namespace prelta::platform
