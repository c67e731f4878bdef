// Reading an initialisation file on POSIX systems, which have no lookup of
// their own: the file's text is searched as Windows searches it.
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "config/IniText.h"
#include "platform/Platform.h"
#include "platform/posix/CancellationDeferredPosix.h"

namespace prelta::platform {

namespace {

// The whole of a regular file of at most kMaxIniFileSize bytes into text;
// empty for anything else. The file is opened without waiting and checked
// once open, so a folder, a FIFO or a device is never read: start-up can wait
// on none. The thread is not cancelled between the open and the close, so
// that the descriptor is never left open; the text throws nothing but
// std::bad_alloc, after which the descriptor is closed too.
void ReadRegularFileInto(const std::string& path, std::string& text)
{
    const CancellationDeferred deferred;
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct Closing {
        int fd;
        ~Closing() { close(fd); }
    } closing{fd};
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
}

// The file's text; a cancellation asked for while it was read takes effect
// once the file is closed again.
std::string ReadRegularFile(const std::string& path)
{
    std::string text;
    ReadRegularFileInto(path, text);
    pthread_testcancel();
    return text;
}

}  // namespace

std::string ReadIniString(const std::string& iniPath, const char* section, const char* key,
                          const char* defaultValue)
{
    return LookupIniValue(ReadRegularFile(iniPath), section, key, defaultValue);
}

void ReadIniStrings(const std::string& iniPath, const char* section, const IniQuery* queries,
                    std::size_t count)
{
    const std::string text = ReadRegularFile(iniPath);
    for (std::size_t i = 0; i < count; ++i) {
        *queries[i].value = LookupIniValue(text, section, queries[i].key, queries[i].defaultValue);
    }
}

}  // namespace prelta::platform
