// The last byte of a file, on POSIX systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Platform.h"
#include "platform/posix/CancellationDeferredPosix.h"

namespace prelta::platform {

// Opened without waiting, as every file the library reads.
bool EndsPartWayThroughALine(const std::string& path)
{
    const CancellationDeferred deferred;
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {
    };
    char last = '\n';
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        ssize_t got;
        do {
            got = pread(fd, &last, 1, info.st_size - 1);
        } while (got < 0 && errno == EINTR);
        if (got != 1) last = '\n';
    }
    close(fd);
    return last != '\n';
}

}  // namespace prelta::platform
