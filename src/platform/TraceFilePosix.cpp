// The trace file's system calls on POSIX systems.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "Platform.h"

namespace prelta::platform {

OutputFile OpenFile(const std::string& path, FileMode mode)
{
    // Appending even when emptied: every write lands at the file's end of that
    // moment, so that several processes writing one file never write over
    // each other's lines.
    const int flags =
        O_WRONLY | O_CREAT | O_CLOEXEC | O_APPEND | (mode == FileMode::kTruncate ? O_TRUNC : 0);
    int fd;
    do {
        fd = open(path.c_str(), flags, 0666);  // less the umask
    } while (fd < 0 && errno == EINTR);
    OutputFile file;
    if (fd >= 0) file.handle = fd;
    return file;
}

// One write(2) for the record; a signal or a short write (a pipe, a full
// disk) resumes it where it stopped.
bool WriteWhole(const OutputFile& file, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = write(static_cast<int>(file.handle), data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

void CloseFile(const OutputFile& file)
{
    close(static_cast<int>(file.handle));
}

}  // namespace prelta::platform
