// Host threads cancelled (pthread_cancel) while they are inside the library:
// in a record's write(2) that waits on a full FIFO, or in start-up. The
// cancellation unwinds the thread through the library, which must let it pass
// (swallowed, it aborts the process) and must hold nothing afterwards: the
// host goes on tracing. Each case runs for a C++ and for a C host.
#include <pthread.h>
#include <sys/syscall.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "CancelledHost.h"
#include "FifoPosix.h"
#include "HostThreadPosix.h"
#include "ThreadStatePosix.h"
#include "TraceTestSupport.h"

namespace {

void TraceFromCppHost()
{
    CPreltaTrace::instance("cancelled C++ host")->Traceout(1, "CPPHOST", "cancelled.cpp", 1, "x");
}

void StartFromCppHost()
{
    CPreltaTrace::instance("cancelled C++ host");
}

const struct {
    const char* host;
    void (*trace)();
    void (*start)();
} kHosts[] = {
    {"C++ host", TraceFromCppHost, StartFromCppHost},
    {"C host", c_host_trace_a_record, c_host_start},
};

using CancellationTest = TraceTest;

TEST_F(CancellationTest, ThreadCancelledWhileItsRecordWaitsOnAFullFifo)
{
    TestFifo fifo(LogPath("trace_0.txt"));
    ASSERT_TRUE(fifo.IsOpen());
    CPreltaTrace* trace = Start();
    for (const auto& h : kHosts) {
        SCOPED_TRACE(h.host);
        fifo.Fill();
        HostThread host{h.trace, false};
        ASSERT_TRUE(host.Start());
        while (host.id == 0) std::this_thread::yield();
        const bool waits =
            WaitUntilBlockedIn(host.id, SYS_write, [&] { return host.returned.load(); });
        pthread_cancel(host.thread);
        EXPECT_TRUE(host.EndedCancelled());
        EXPECT_TRUE(waits) << "the record did not wait on the full FIFO";
        EXPECT_FALSE(host.returned);

        fifo.Drain();
        trace->Traceout(1, "MAIN", "main.cpp", 2, "after the cancelled call");
        EXPECT_NE(fifo.Drain().find("after the cancelled call"), std::string::npos);
    }
}

// The object the cancelled start-up made is gone; the next call starts one.
TEST_F(CancellationTest, ThreadCancelledDuringStartUp)
{
    for (const auto& h : kHosts) {
        SCOPED_TRACE(h.host);
        HostThread host{h.start, true};
        ASSERT_TRUE(host.Start());
        EXPECT_TRUE(host.EndedCancelled());
        EXPECT_FALSE(host.returned) << "not cancelled inside the start-up";
        EXPECT_EQ(CPreltaTraceTestAccess::Published(), nullptr);

        CPreltaTrace* trace = Start();
        trace->Traceout(1, "MAIN", "main.cpp", 3, "after the cancelled start");
        CPreltaTrace::destroy();
        const std::vector<std::string> lines = ReadLines(LogPath("trace_0.txt"));
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(WithoutTimestamp(lines[0]),
                  "CRIT MAIN main.cpp(line 3):  after the cancelled start");
    }
}

// Threads cancelled at many points of start-up while it reads a large
// RunInfo.ini: each read closes its file before the thread unwinds.
TEST_F(CancellationTest, ThreadsCancelledWhileStartUpReadsRunInfoLeaveNoFileOpen)
{
    WriteLargeRunInfo("TraceLevel=2\n");
    const auto openFiles = [] {
        return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
    };
    const auto before = openFiles();
    int cancelled = 0;
    for (int i = 0; i < 100; ++i) {
        HostThread host{StartFromCppHost, false};
        ASSERT_TRUE(host.Start());
        while (host.id == 0) std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::microseconds(50 * (i % 20)));
        pthread_cancel(host.thread);
        if (host.EndedCancelled()) ++cancelled;
        CPreltaTrace::destroy();
    }
    EXPECT_EQ(openFiles(), before);
    EXPECT_GT(cancelled, 0);
}

}  // namespace
