// The trace file's system calls on POSIX systems.
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Platform.h"

namespace prelta::platform {

namespace {

// Keeps the calling thread from being cancelled for as long as it lives.
class CancellationDeferred
{
public:
    CancellationDeferred() { pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &_previous); }
    ~CancellationDeferred() { pthread_setcancelstate(_previous, nullptr); }

    CancellationDeferred(const CancellationDeferred&) = delete;
    CancellationDeferred& operator=(const CancellationDeferred&) = delete;

private:
    int _previous = PTHREAD_CANCEL_ENABLE;
};

int ModeFlags(FileMode mode)
{
    switch (mode) {
        case FileMode::kTruncate:
            return O_TRUNC;
        case FileMode::kCreateNew:
            return O_EXCL;
        default:
            return 0;
    }
}

}  // namespace

// Opened without waiting, so that a FIFO without a reader fails at once
// instead of blocking start-up; once open, the file's writes wait as any
// file's do.
OutputFile OpenFile(const std::string& path, FileMode mode)
{
    const CancellationDeferred deferred;
    // Appending even when emptied: every write lands at the file's end of that
    // moment, so that several processes writing one file never write over
    // each other's lines.
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_APPEND | ModeFlags(mode);
    int fd;
    do {
        fd = open(path.c_str(), flags, 0666);  // less the umask
    } while (fd < 0 && errno == EINTR);
    OutputFile file;
    if (fd < 0) {
        file.nameTaken = mode == FileMode::kCreateNew && errno == EEXIST;
        return file;
    }
    const int status = fcntl(fd, F_GETFL);
    if (status == -1 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1) {
        close(fd);
        return file;
    }
    file.handle = fd;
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

// On Linux the descriptor is released even when close(2) is interrupted, so
// only another error counts as a failed close.
bool CloseFile(const OutputFile& file)
{
    const CancellationDeferred deferred;
    return close(static_cast<int>(file.handle)) == 0 || errno == EINTR;
}

}  // namespace prelta::platform
