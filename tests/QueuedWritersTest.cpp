// Threads whose records queue behind another thread's write while that write
// is cut short, while they themselves are cancelled, or while the oldest of
// them ends from a signal handler. No thread is ever left waiting, no record
// of a thread that goes on is lost, and the object goes on writing.
#include <pthread.h>
#include <sys/mman.h>
#include <sys/syscall.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>
#include <thread>

#include "FifoPosix.h"
#include "HostThreadPosix.h"
#include "ThreadStatePosix.h"
#include "TraceTestSupport.h"

namespace {

constexpr int kLimitSeconds = 60;  // only a thread that hangs takes this long
constexpr int kWriters = 4;

std::string WriterText(int number)
{
    return "record of writer " + std::to_string(number);
}

// The pieces are made before the writers start, so that a writer that ends
// from a signal handler frees no memory there as it unwinds.
const std::string kWriterTag = "W";
const std::string kWriterFile = "writer.cpp";
const std::string kWriterTexts[kWriters] = {WriterText(0), WriterText(1), WriterText(2),
                                            WriterText(3)};

// Which writers have come to their trace call: a writer's first wait in a
// system call may be the thread's start-up (a sanitizer's lock), not the
// library's.
std::atomic<bool> calling[kWriters];

template <int number>
void TraceAsWriter()
{
    calling[number] = true;
    CPreltaTrace::instance("queued writers")
        ->Traceout(1, kWriterTag, kWriterFile, number, kWriterTexts[number]);
}

// Starts writer w with call and waits until its trace call waits in the
// system call of that number.
bool StartAndWaitIn(HostThread& writer, int w, void (*call)(), long systemCall)
{
    calling[w] = false;
    writer.call = call;
    if (!writer.Start()) return false;
    while (!calling[w]) std::this_thread::yield();
    return WaitUntilBlockedIn(writer.id, systemCall, [] { return false; });
}

void (*const kWriterCalls[kWriters])() = {TraceAsWriter<0>, TraceAsWriter<1>, TraceAsWriter<2>,
                                          TraceAsWriter<3>};

// Reads a FIFO on a thread of its own until stopped.
class FifoReader
{
public:
    explicit FifoReader(TestFifo& fifo)
        : _thread([this, &fifo] {
              while (_reading) {
                  _read += fifo.Drain();
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
              _read += fifo.Drain();
          })
    {
    }
    // Everything read.
    std::string Stop()
    {
        _reading = false;
        _thread.join();
        return _read;
    }

private:
    std::atomic<bool> _reading{true};
    std::string _read;
    std::thread _thread;
};

// Ends the calling thread from a signal handler, as a host's handler may.
void EndThisThread(int)
{
    pthread_exit(nullptr);
}

using QueuedWritersTest = TraceTest;

// One writer waits in its write on a full FIFO; three more queue their
// records behind it, one after the other, and sleep. Then the queued writers
// are cancelled, or the oldest of them ends while it waits, and the first
// writer is cancelled in its write. Every queued writer's call ends: a
// cancelled one is taken at its own write, and the records it carried for the
// others go back to their threads; the one that ended takes its record out
// of the queue, and the records of the two behind it are written. A later
// record still goes out.
TEST_F(QueuedWritersTest, WritersQueuedBehindACancelledWriteGoOn)
{
    struct sigaction ending {
    };
    ending.sa_handler = EndThisThread;
    ASSERT_EQ(sigaction(SIGUSR2, &ending, nullptr), 0);
    const struct {
        const char* name;
        bool cancelQueued;
        bool oldestQueuedEnds;
    } cases[] = {
        {"queued writers cancelled", true, false},
        {"oldest queued writer ends", false, true},
    };
    TestFifo fifo(LogPath("trace_0.txt"));
    ASSERT_TRUE(fifo.IsOpen());
    CPreltaTrace* trace = Start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fifo.Fill();
        HostThread writers[kWriters];
        // The oldest queued writer's stack is unmapped once it is joined, so
        // that a record it left in the queue would be a fault to touch.
        constexpr std::size_t kStackSize = 1 << 20;
        void* const stack = mmap(nullptr, kStackSize, PROT_READ | PROT_WRITE,
                                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
        ASSERT_NE(stack, MAP_FAILED);
        writers[1].stack = stack;
        writers[1].stackSize = kStackSize;
        for (int w = 0; w < kWriters; ++w) {
            const long call = w == 0 ? SYS_write : SYS_futex;
            ASSERT_TRUE(StartAndWaitIn(writers[w], w, kWriterCalls[w], call));
        }
        if (c.cancelQueued) {
            for (int w = 1; w < kWriters; ++w) pthread_cancel(writers[w].thread);
        }
        if (c.oldestQueuedEnds) {
            // Its handler runs at once; the pause lets its unwinding reach
            // the end of its wait before the first write is cut short.
            pthread_kill(writers[1].thread, SIGUSR2);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        pthread_cancel(writers[0].thread);
        ASSERT_TRUE(writers[0].EndsWithin(kLimitSeconds));
        EXPECT_FALSE(writers[0].returned);

        // The oldest queued writer may wait for a write of the others, which
        // waits for the reader: a second for it to end first, then the reader.
        bool oldestEnded = writers[1].EndsWithin(1);
        FifoReader reader(fifo);
        if (!oldestEnded) oldestEnded = writers[1].EndsWithin(kLimitSeconds);
        EXPECT_TRUE(oldestEnded) << "writer 1";
        if (oldestEnded) munmap(stack, kStackSize);
        for (int w = 2; w < kWriters; ++w) {
            EXPECT_TRUE(writers[w].EndsWithin(kLimitSeconds)) << "writer " << w;
        }
        const std::string written = reader.Stop();
        if (HasFailure()) std::_Exit(1);  // threads still hang in the library
        for (int w = 2; w < kWriters && c.oldestQueuedEnds; ++w) {
            EXPECT_TRUE(writers[w].returned) << "writer " << w;
        }
        // A call that returned has its record written, whoever wrote it.
        for (int w = 1; w < kWriters; ++w) {
            if (!writers[w].returned) continue;
            EXPECT_NE(written.find(WriterText(w)), std::string::npos) << "writer " << w;
        }
        trace->Traceout(1, "MAIN", "main.cpp", 5, "after the queued writers");
        EXPECT_NE(fifo.Drain().find("after the queued writers"), std::string::npos);
    }
}

const std::string kHandlerText = "traced from a signal handler";

// A record's line from its level name on, as WithoutTimestamp gives it.
std::string BodyOf(const std::string& tag, const std::string& file, int line,
                   const std::string& text)
{
    return "CRIT " + tag + " " + file + "(line " + std::to_string(line) + "):  " + text;
}

void TraceFromHandler(int)
{
    CPreltaTrace::instance("queued writers")->Traceout(1, "SIG", "handler.cpp", 9, kHandlerText);
}

// The lines of text that hold "writer.cpp" or "handler.cpp", from their
// level name on; the filler of the pipe left out.
std::vector<std::string> RecordLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string line = text.substr(start, end - start);
        const std::size_t stamp = line.find('[');
        if (stamp == std::string::npos) continue;
        line.erase(0, stamp);
        if (line.find("writer.cpp") != std::string::npos ||
            line.find("handler.cpp") != std::string::npos) {
            lines.push_back(WithoutTimestamp(line));
        }
    }
    return lines;
}

// One writer waits in its write on a full FIFO while three more queue their
// records behind it. Once the FIFO is read, the three records go out in one
// write, whole: the process makes fewer writes than there are records,
// whatever the number of processors.
TEST_F(QueuedWritersTest, RecordsQueuedBehindAWriteGoOutInOneWrite)
{
    TestFifo fifo(LogPath("trace_0.txt"));
    ASSERT_TRUE(fifo.IsOpen());
    Start();
    fifo.Fill();
    HostThread writers[kWriters];
    for (int w = 0; w < kWriters; ++w) {
        const long call = w == 0 ? SYS_write : SYS_futex;
        ASSERT_TRUE(StartAndWaitIn(writers[w], w, kWriterCalls[w], call));
    }
    const long long writesBefore = SystemWritesSoFar();
    FifoReader reader(fifo);
    for (int w = 0; w < kWriters; ++w) {
        EXPECT_TRUE(writers[w].EndsWithin(kLimitSeconds)) << "writer " << w;
    }
    const long long writes = SystemWritesSoFar() - writesBefore;
    const std::string read = reader.Stop();
    if (HasFailure()) std::_Exit(1);  // threads still hang in the library
    // The first writer's write, then one for the three queued records; a
    // write cut short by a signal and resumed counts twice.
    EXPECT_LT(writes, kWriters) << "no record went out with another's";
    std::vector<std::string> lines = RecordLines(read);
    std::sort(lines.begin(), lines.end());
    std::vector<std::string> expected;
    for (int w = 0; w < kWriters; ++w) {
        expected.push_back(BodyOf("W", "writer.cpp", w, WriterText(w)));
    }
    EXPECT_EQ(lines, expected);
}

// A line that fills the test's pipe (one page) by itself.
constexpr std::size_t kPipeSize = 4096;
const std::string kPageFillingText(kPipeSize - (kTimestampLength + 1) -
                                       BodyOf("W", "writer.cpp", 0, "").size() - 1,
                                   'p');

void TraceAPageAsWriter()
{
    calling[0] = true;
    CPreltaTrace::instance("queued writers")
        ->Traceout(1, kWriterTag, kWriterFile, 0, kPageFillingText);
}

// A thread writes the records of two others in one write, which waits on a
// full FIFO, while a fourth record is queued; a signal handler on the writing
// thread traces meanwhile. Its record goes out on its own, and the batch it
// interrupted goes out as it was: every record once, every line whole.
TEST_F(QueuedWritersTest, RecordOfASignalHandlerDuringABatchLeavesTheBatchWhole)
{
    struct sigaction tracing {
    };
    tracing.sa_handler = TraceFromHandler;
    tracing.sa_flags = SA_RESTART;
    ASSERT_EQ(sigaction(SIGUSR1, &tracing, nullptr), 0);
    TestFifo fifo(LogPath("trace_0.txt"));
    ASSERT_TRUE(fifo.IsOpen());
    Start();
    fifo.Fill();
    HostThread writers[kWriters];
    const auto start = [&writers](int w, long call) {
        return StartAndWaitIn(writers[w], w, kWriterCalls[w], call);
    };
    ASSERT_TRUE(StartAndWaitIn(writers[0], 0, TraceAPageAsWriter, SYS_write));
    ASSERT_TRUE(start(1, SYS_futex));
    ASSERT_TRUE(start(2, SYS_futex));
    // The filler read, the first writer's line fills the pipe again: the next
    // write, the batch of the two queued records, waits in its turn.
    std::string read = fifo.Read(kPipeSize);
    ASSERT_TRUE(writers[0].EndsWithin(kLimitSeconds));
    int batchWriter = 0;
    const auto writing = [&writers, &batchWriter] {
        for (int w = 1; w <= 2 && batchWriter == 0; ++w) {
            if (WaitUntilBlockedIn(writers[w].id, SYS_write, [] { return true; })) batchWriter = w;
        }
        return batchWriter != 0;
    };
    for (int tries = 0; tries < kLimitSeconds * 100 && !writing(); ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_NE(batchWriter, 0) << "no writer waits in the write of the batch";
    ASSERT_TRUE(start(3, SYS_futex));
    pthread_kill(writers[batchWriter].thread, SIGUSR1);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    FifoReader reader(fifo);
    for (int w = 1; w < kWriters; ++w) {
        EXPECT_TRUE(writers[w].EndsWithin(kLimitSeconds)) << "writer " << w;
    }
    read += reader.Stop();
    if (HasFailure()) std::_Exit(1);  // threads still hang in the library
    std::vector<std::string> lines = RecordLines(read);
    std::sort(lines.begin(), lines.end());
    std::vector<std::string> expected = {BodyOf("SIG", "handler.cpp", 9, kHandlerText),
                                         BodyOf("W", "writer.cpp", 0, kPageFillingText)};
    for (int w = 1; w < kWriters; ++w) {
        expected.push_back(BodyOf("W", "writer.cpp", w, WriterText(w)));
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(lines, expected);
}

}  // namespace
