// The platform layer on POSIX systems (Linux).
#include "Platform.h"

#include <fcntl.h>
#include <pthread.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "IniText.h"

namespace prelta::platform {

const char kPathSeparators[] = "/\\";
const char kOpenPathSeparators[] = "/\\";
const char kPreferredSeparator = '/';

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
// rules ask), otherwise ~/.local/share.
bool AppDataFolder(std::string& folder)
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

namespace {

// The whole of a regular file of at most kMaxIniFileSize bytes; empty for
// anything else. The file is opened without waiting and checked once open, so
// a folder, a FIFO or a device is never read: start-up can wait on none.
std::string ReadRegularFile(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::string();
    std::string text;
    struct stat info {
    };
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
        static_cast<std::uint64_t>(info.st_size) <= kMaxIniFileSize) {
        text.resize(static_cast<std::size_t>(info.st_size));
        std::size_t length = 0;
        while (length < text.size()) {
            const ssize_t got = read(fd, &text[length], text.size() - length);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            length += static_cast<std::size_t>(got);
        }
        text.resize(length);
    }
    close(fd);
    return text;
}

}  // namespace

std::string ReadIniString(const std::string& iniPath, const char* section, const char* key,
                          const char* defaultValue)
{
    return LookupIniValue(ReadRegularFile(iniPath), section, key, defaultValue);
}

void* CreateRecursiveMutex()
{
    auto* mutex = new (std::nothrow) pthread_mutex_t;
    if (mutex == nullptr) return nullptr;
    pthread_mutexattr_t attributes;
    bool made = pthread_mutexattr_init(&attributes) == 0;
    if (made) {
        made = pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE) == 0 &&
               pthread_mutex_init(mutex, &attributes) == 0;
        pthread_mutexattr_destroy(&attributes);
    }
    if (!made) {
        delete mutex;
        return nullptr;
    }
    return mutex;
}

void LockMutex(void* mutex)
{
    pthread_mutex_lock(static_cast<pthread_mutex_t*>(mutex));
}

bool TryLockMutex(void* mutex)
{
    return pthread_mutex_trylock(static_cast<pthread_mutex_t*>(mutex)) == 0;
}

void UnlockMutex(void* mutex)
{
    pthread_mutex_unlock(static_cast<pthread_mutex_t*>(mutex));
}

void DestroyMutex(void* mutex)
{
    auto* posixMutex = static_cast<pthread_mutex_t*>(mutex);
    pthread_mutex_destroy(posixMutex);
    delete posixMutex;
}

std::tm LocalTime(std::time_t time)
{
    std::tm local{};
    localtime_r(&time, &local);
    return local;
}

}  // namespace prelta::platform
