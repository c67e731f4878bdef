// Threads and processes around the trace calls: a thread cancelled at a
// switch, children forked while other threads trace or make and remove the
// object, and a process killed while eight threads trace. No thread or child
// is ever left waiting, and no record whose call returned is lost.
#include <pthread.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <ctime>
#include <thread>
#include <vector>

#include "CancelledHost.h"
#include "HostThreadPosix.h"
#include "ThreadStatePosix.h"
#include "TraceTestSupport.h"

namespace {

constexpr int kMax = CPreltaTrace::FILE_MAX_RECORD_COUNT;
constexpr int kLimitSeconds = 60;  // only a thread that hangs takes this long

using ForkAndCancelTest = TraceTest;

void TraceFromCppHost()
{
    CPreltaTrace::instance("waiting writers")->Traceout(1, "CPPHOST", "cancelled.cpp", 1, "x");
}

void TraceFromCHost()
{
    c_host_trace_a_record();
}

// Waits for every child: how many did not exit with 0.
int ChildrenThatFailed(const std::vector<pid_t>& children)
{
    int failed = 0;
    for (const pid_t child : children) {
        int status = 0;
        const bool ended = waitpid(child, &status, 0) == child;
        if (!ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed;
    }
    return failed;
}

// A thread with a cancellation pending makes the switch to the next file: the
// close and the open of the switch are not cut short, so the next file is
// open when the cancellation takes the thread at its record's write, and the
// records after it land there.
TEST_F(ForkAndCancelTest, ThreadCancelledAtASwitchLeavesTheNextFileOpen)
{
    const struct {
        const char* host;
        void (*trace)();
    } hosts[] = {{"C++ host", TraceFromCppHost}, {"C host", TraceFromCHost}};
    for (const auto& h : hosts) {
        SCOPED_TRACE(h.host);
        CPreltaTrace::destroy();
        for (const fs::directory_entry& entry : fs::directory_iterator(LogFolder())) {
            fs::remove(entry.path());
        }
        CPreltaTrace* trace = Start();
        TraceNumbered(trace, 0, kMax);
        HostThread host;
        host.call = h.trace;
        host.cancelledBeforeTheCall = true;
        ASSERT_TRUE(host.Start());
        ASSERT_TRUE(host.EndsWithin(kLimitSeconds));
        EXPECT_FALSE(host.returned) << "not cancelled inside the call";
        EXPECT_EQ(trace->GetOutFilePath(), LogPath("trace_1.txt"));
        trace->Traceout(1, "MAIN", "main.cpp", 6, "after the cancelled switch");
        const std::vector<std::string> lines = ReadLines(LogPath("trace_1.txt"));
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(WithoutTimestamp(lines.back()),
                  "CRIT MAIN main.cpp(line 6):  after the cancelled switch");
    }
}

// Forks children while eight threads write. Each child, whose only thread the
// forking one is, moves to a file of its own, traces from two threads of its
// own at once and forks a grandchild that traces too: the fork leaves the
// child the object's lock free, not held by a thread the child does not have.
TEST_F(ForkAndCancelTest, ChildForkedWhileThreadsTraceTracesFromNewThreadsAndForksAgain)
{
#ifdef __SANITIZE_THREAD__
    GTEST_SKIP() << "ThreadSanitizer starts no thread in the child of a multi-threaded fork";
#endif
#ifdef __SANITIZE_ADDRESS__
    // Seen: the child's second thread waits for ever in the sanitizer's
    // allocator, whose lock a thread of the parent held at the fork.
    GTEST_SKIP() << "AddressSanitizer's allocator may be left locked in the child of a "
                    "multi-threaded fork";
#endif
    constexpr int kChildren = 20;
    constexpr int kRecordsPerChildThread = 50;
    CPreltaTrace* trace = Start();
    std::atomic<bool> writing{true};
    std::atomic<int> written{0};
    std::vector<std::thread> writers;
    for (int t = 0; t < 8; ++t) {
        writers.emplace_back([&, t] {
            while (writing) {
                trace->Traceout(2, "W", "writer.cpp", t, "from a writer");
                ++written;
            }
        });
    }
    while (written < 1000) std::this_thread::yield();
    std::vector<pid_t> children;
    for (int i = 0; i < kChildren; ++i) {
        const pid_t child = fork();
        if (child == 0) {
            alarm(kLimitSeconds);
            trace->SetOutFilePath(LogPath("child_" + std::to_string(i) + ".txt"));
            std::thread second([trace] {
                for (int r = 0; r < kRecordsPerChildThread; ++r) {
                    trace->Traceout(1, "SECOND", "child.cpp", r, "from the second thread");
                }
            });
            for (int r = 0; r < kRecordsPerChildThread; ++r) {
                trace->Traceout(1, "FIRST", "child.cpp", r, "from the first thread");
            }
            second.join();
            const pid_t grandchild = fork();
            if (grandchild == 0) {
                trace->SetOutFilePath(LogPath("grandchild_" + std::to_string(i) + ".txt"));
                trace->Traceout(1, "GRAND", "child.cpp", i, "from a grandchild");
                _exit(0);
            }
            int status = 0;
            const bool grandchildDone = grandchild > 0 &&
                                        waitpid(grandchild, &status, 0) == grandchild &&
                                        WIFEXITED(status) && WEXITSTATUS(status) == 0;
            _exit(grandchildDone ? 0 : 1);
        }
        ASSERT_GT(child, 0);
        children.push_back(child);
    }
    const int failed = ChildrenThatFailed(children);
    writing = false;
    for (std::thread& writer : writers) writer.join();
    EXPECT_EQ(failed, 0) << "children or grandchildren that did not finish their trace calls";
    for (int i = 0; i < kChildren; ++i) {
        const std::vector<std::string> lines =
            ReadLines(LogPath("child_" + std::to_string(i) + ".txt"));
        EXPECT_EQ(lines.size(), 2u * kRecordsPerChildThread) << "child " << i;
        EXPECT_EQ(ReadLines(LogPath("grandchild_" + std::to_string(i) + ".txt")).size(), 1u)
            << "grandchild " << i;
    }
}

// Forks children while another thread makes and removes the trace object
// again and again, as a host that restarts its tracing does: the fork waits
// until that thread is out of instance() and destroy(), so that each child
// starts, uses and removes an object of its own.
TEST_F(ForkAndCancelTest, ChildForkedBesideInstanceAndDestroyMakesItsOwnObject)
{
    constexpr int kChildren = 40;
    std::atomic<bool> cycling{true};
    std::atomic<int> cycles{0};
    std::thread restarter([&] {
        while (cycling) {
            CPreltaTrace::instance("restarting")->Traceout(1, "R", "r.cpp", 1, "restarted");
            CPreltaTrace::destroy();
            ++cycles;
        }
    });
    while (cycles < 10) std::this_thread::yield();
    std::vector<pid_t> children;
    for (int i = 0; i < kChildren; ++i) {
        const pid_t child = fork();
        if (child == 0) {
            alarm(kLimitSeconds);
            CPreltaTrace* own = CPreltaTrace::instance("child");
            own->SetOutFilePath(LogPath("child_" + std::to_string(i) + ".txt"));
            own->Traceout(1, "CHILD", "child.cpp", i, "from a child");
            CPreltaTrace::destroy();
            _exit(0);
        }
        ASSERT_GT(child, 0);
        children.push_back(child);
    }
    const int failed = ChildrenThatFailed(children);
    cycling = false;
    restarter.join();
    EXPECT_EQ(failed, 0) << "children that hung in instance() or destroy()";
    for (int i = 0; i < kChildren; ++i) {
        EXPECT_EQ(ReadLines(LogPath("child_" + std::to_string(i) + ".txt")).size(), 1u)
            << "child " << i;
    }
}

// A process whose eight threads trace numbered records is killed (SIGKILL)
// at moments spread over its run, five times: every record whose Traceout
// had returned is in the files.
TEST_F(ForkAndCancelTest, KilledWhileEightThreadsTraceLosesNoReturnedRecord)
{
    constexpr int kThreads = 8;
    const int killAfterMilliseconds[] = {5, 20, 45, 80, 130};
    auto* returned = static_cast<std::atomic<int>*>(
        mmap(nullptr, sizeof(std::atomic<int>) * kThreads, PROT_READ | PROT_WRITE,
             MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(returned, MAP_FAILED);
    for (const int milliseconds : killAfterMilliseconds) {
        SCOPED_TRACE("killed after " + std::to_string(milliseconds) + " ms");
        for (const fs::directory_entry& entry : fs::directory_iterator(LogFolder())) {
            fs::remove(entry.path());
        }
        for (int t = 0; t < kThreads; ++t) returned[t] = 0;
        const pid_t child = fork();
        if (child == 0) {
            CPreltaTrace* trace = Start();
            std::vector<std::thread> threads;
            for (int t = 0; t < kThreads; ++t) {
                threads.emplace_back([trace, t, returned] {
                    for (int r = 0;; ++r) {
                        trace->Traceout(1, "K" + std::to_string(t), "killed.cpp", r, "record");
                        returned[t].store(r + 1);
                    }
                });
            }
            for (std::thread& thread : threads) thread.join();
            _exit(0);
        }
        ASSERT_GT(child, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);

        std::vector<std::vector<bool>> seen(kThreads);
        for (int t = 0; t < kThreads; ++t) seen[t].assign(returned[t].load(), false);
        int files = 0;
        for (const fs::directory_entry& entry : fs::directory_iterator(LogFolder())) {
            ++files;
            for (const std::string& line : ReadLines(entry.path())) {
                const std::size_t tag = line.find(" K");
                const std::size_t number = line.find("(line ");
                if (tag == std::string::npos || number == std::string::npos) continue;
                const int t = std::atoi(line.c_str() + tag + 2);
                const int r = std::atoi(line.c_str() + number + 6);
                if (t >= 0 && t < kThreads && r >= 0 && r < static_cast<int>(seen[t].size())) {
                    seen[t][r] = true;
                }
            }
        }
        EXPECT_GT(files, 0);
        for (int t = 0; t < kThreads; ++t) {
            const auto lost = std::find(seen[t].begin(), seen[t].end(), false);
            EXPECT_EQ(lost, seen[t].end())
                << "thread " << t << " lost record " << (lost - seen[t].begin()) << " of "
                << seen[t].size() << " returned";
        }
    }
    munmap(returned, sizeof(std::atomic<int>) * kThreads);
}

}  // namespace
