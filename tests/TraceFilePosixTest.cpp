// The trace file's writes against what POSIX files do: short and interrupted
// writes, and writes the system refuses.
#include <fcntl.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "FifoPosix.h"
#include "ThreadStatePosix.h"
#include "file/TraceFile.h"

namespace fs = std::filesystem;

namespace {

std::atomic<int> interruptions{0};

void CountInterruption(int)
{
    ++interruptions;
}

// Installs a handler for SIGUSR1 without SA_RESTART, so that the signal cuts
// a blocked write(2) short, and restores the old one afterwards.
class InterruptingSignal
{
public:
    InterruptingSignal()
    {
        struct sigaction action {
        };
        action.sa_handler = CountInterruption;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;
        sigaction(SIGUSR1, &action, &_previous);
    }
    ~InterruptingSignal() { sigaction(SIGUSR1, &_previous, nullptr); }

private:
    struct sigaction _previous {
    };
};

// A record longer than the pipe holds keeps write(2) blocked on the full pipe;
// each signal then ends that write(2) short, after part of the record. The
// file must resume each time and deliver the record whole, in order.
TEST(TraceFilePosix, ShortWritesFromSignalsAreResumed)
{
    const fs::path fifo =
        fs::temp_directory_path() / ("preltatrace_fifo_" + std::to_string(getpid()));
    fs::remove(fifo);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const int capacity = fcntl(reader, F_GETPIPE_SZ);
    ASSERT_GT(capacity, 0);

    std::string record;
    for (int i = 0; record.size() < static_cast<std::size_t>(capacity) * 6; ++i) {
        record += std::to_string(i) + '\n';
    }

    InterruptingSignal signal;
    interruptions = 0;
    prelta::CTraceFile file;
    std::atomic<bool> written{false};
    pthread_t writerThread{};
    std::atomic<bool> started{false};
    std::thread writer([&] {
        writerThread = pthread_self();
        started = true;
        file.OpenToAppend(fifo.string());
        file.Write(record.data(), record.size());
        written = true;
    });
    while (!started) std::this_thread::yield();

    std::string received;
    const int kCuts = 3;
    for (int cut = 0; cut < kCuts && !written; ++cut) {
        // Full: the writer is inside its write(2) with more to write.
        for (int queued = 0; queued < capacity && !written;) {
            if (ioctl(reader, FIONREAD, &queued) != 0) FAIL() << "FIONREAD";
            std::this_thread::yield();
        }
        if (written) break;
        const int before = interruptions;
        pthread_kill(writerThread, SIGUSR1);
        while (interruptions == before) std::this_thread::yield();
        char chunk[4096];
        const ssize_t got = read(reader, chunk, sizeof chunk);
        ASSERT_GT(got, 0);
        received.append(chunk, static_cast<std::size_t>(got));
    }
    // Drain the rest; once the write has returned, an empty pipe is the end.
    for (;;) {
        const bool done = written;
        char chunk[65536];
        const ssize_t got = read(reader, chunk, sizeof chunk);
        if (got > 0) {
            received.append(chunk, static_cast<std::size_t>(got));
        } else if (done) {
            break;
        } else {
            std::this_thread::yield();
        }
    }
    writer.join();
    close(reader);
    fs::remove(fifo);

    EXPECT_EQ(interruptions, kCuts);
    EXPECT_FALSE(file.IsSilent());
    EXPECT_EQ(received.size(), record.size());
    EXPECT_TRUE(received == record);
}

// A record that fits the pipe whole waits for room without moving a byte; a
// signal then ends the wait with EINTR. The file must write the record again
// once there is room, not go silent. The same shows that the file's writes
// wait: it was opened without waiting, as a FIFO must be.
TEST(TraceFilePosix, InterruptedWriteBeforeAnyByteMovedIsResumed)
{
    const fs::path path =
        fs::temp_directory_path() / ("preltatrace_eintr_" + std::to_string(getpid()));
    TestFifo fifo(path);
    ASSERT_TRUE(fifo.IsOpen());
    prelta::CTraceFile file;
    file.OpenTruncated(path.string());
    ASSERT_TRUE(file.IsOpen());
    fifo.Fill();

    InterruptingSignal signal;
    interruptions = 0;
    const std::string record = "a record that waits for room\n";
    pthread_t writerThread{};
    std::atomic<pid_t> writerId{0};
    std::atomic<bool> written{false};
    std::thread writer([&] {
        writerThread = pthread_self();
        writerId = CurrentThreadId();
        file.Write(record.data(), record.size());
        written = true;
    });
    while (writerId == 0) std::this_thread::yield();
    const auto writeReturned = [&] { return written.load(); };
    const bool waited = WaitUntilBlockedIn(writerId, SYS_write, writeReturned);
    if (waited) {
        pthread_kill(writerThread, SIGUSR1);
        while (interruptions == 0) std::this_thread::yield();
        // Waiting again in a new write(2), or given up.
        WaitUntilBlockedIn(writerId, SYS_write, writeReturned);
    }
    std::string received = fifo.Drain();
    writer.join();
    received += fifo.Drain();

    EXPECT_TRUE(waited) << "the write did not wait for room";
    EXPECT_FALSE(file.IsSilent());
    ASSERT_GE(received.size(), record.size());
    EXPECT_EQ(received.substr(received.size() - record.size()), record);
}

// Every write to /dev/full fails with ENOSPC: the first silences the file.
TEST(TraceFilePosix, RefusedWriteSilences)
{
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no writable /dev/full here";
    prelta::CTraceFile file;
    file.OpenTruncated("/dev/full");
    ASSERT_TRUE(file.IsOpen());
    file.Write("x\n", 2);
    EXPECT_TRUE(file.IsSilent());
}

// The file is made with mode 0666 less the umask, as other programs' files are.
TEST(TraceFilePosix, NewFileModeFollowsTheUmask)
{
    const fs::path path =
        fs::temp_directory_path() / ("preltatrace_mode_" + std::to_string(getpid()));
    fs::remove(path);
    const mode_t previous = umask(027);
    prelta::CTraceFile file;
    file.OpenTruncated(path.string());
    umask(previous);
    struct stat info {
    };
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    fs::remove(path);
}

// The descriptor is not inherited by programs the host starts.
TEST(TraceFilePosix, DescriptorClosesOnExec)
{
    const fs::path path =
        fs::temp_directory_path() / ("preltatrace_exec_" + std::to_string(getpid()));
    const int before = open("/dev/null", O_RDONLY);
    close(before);  // the lowest free descriptor: the one the file gets next
    prelta::CTraceFile file;
    file.OpenTruncated(path.string());
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(fcntl(before, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    file.Close();
    fs::remove(path);
}

}  // namespace
