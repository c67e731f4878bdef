/*
 * Gives a test the reading end of a named pipe, so that it can make a writer block and then look
 * at what got through. The constructor makes the pipe and opens its reader; Fill needs that
 * reader, and Read or Drain then makes room again by taking bytes out.
 */
#include "FifoPosix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

TestFifo::TestFifo(const std::filesystem::path& path) : _path(path)
{
    // mkfifo fails when the path already exists, so a leftover must go first.
    std::filesystem::remove(path);
    if (mkfifo(path.c_str(), 0600) != 0) return;
    // Without O_NONBLOCK this open would wait until some writer opens the pipe.
    _reader = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (_reader >= 0) fcntl(_reader, F_SETPIPE_SZ, 4096);
}

TestFifo::~TestFifo()
{
    if (_filler >= 0) close(_filler);
    if (_reader >= 0) close(_reader);
    std::filesystem::remove(_path);
}

void TestFifo::Fill()
{
    // A non-blocking open for writing fails when nobody reads, so _reader must already be open.
    // The descriptor is kept for later calls.
    if (_filler < 0) _filler = open(_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    const char filler[256] = {};
    // Writes of a pipe's atomic size fail whole when they do not fit: the
    // last bytes go one at a time.
    while (write(_filler, filler, sizeof filler) > 0) {
    }
    while (write(_filler, filler, 1) > 0) {
    }
}

std::string TestFifo::Read(std::size_t size)
{
    std::string content(size, '\0');
    std::size_t done = 0;
    // Both 0 (no writer) and -1 (nothing there yet) mean another try after 1 ms, so this returns
    // only once size bytes have come.
    while (done < size) {
        const ssize_t got = read(_reader, &content[done], size - done);
        if (got > 0) {
            done += static_cast<std::size_t>(got);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return content;
}

std::string TestFifo::Drain()
{
    std::string content;
    char chunk[4096];
    ssize_t got;
    while ((got = read(_reader, chunk, sizeof chunk)) > 0) {
        content.append(chunk, static_cast<std::size_t>(got));
    }
    return content;
}
