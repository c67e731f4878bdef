// The trace object as the library's own code sees it: a host built with the
// library's objects, which reads the private published pointer that the
// shared library does not export.
#include <atomic>
#include <thread>
#include <vector>

#include "TraceTestSupport.h"

namespace {

using PublicationTest = TraceTest;

// Threads that find the object the moment it is published find it started:
// they see the configured level 0, and a record at the constructor's level 4
// is not written. Start-up reads a large RunInfo.ini, so a thread that got
// the object before start-up ended would see it in most rounds.
TEST_F(PublicationTest, PublishedObjectIsAlreadyStarted)
{
    WriteLargeRunInfo("TraceLevel=0\n");
    for (int round = 0; round < 10; ++round) {
        std::atomic<int> wrongLevels{0};
        std::vector<std::thread> watchers;
        for (int i = 0; i < 3; ++i) {
            watchers.emplace_back([&wrongLevels] {
                while (CPreltaTraceTestAccess::Published() == nullptr) std::this_thread::yield();
                CPreltaTrace* trace = CPreltaTrace::instance("watcher");
                if (trace->GetTraceLevel() != 0) ++wrongLevels;
                trace->Traceout(4, "T", "f", 1, "dropped by level 0");
            });
        }
        EXPECT_EQ(Start()->GetTraceLevel(), 0);
        for (std::thread& t : watchers) t.join();
        CPreltaTrace::destroy();
        EXPECT_EQ(wrongLevels.load(), 0) << "round " << round;
        EXPECT_EQ(fs::file_size(LogPath("trace_0.txt")), 0u) << "round " << round;
    }
}

}  // namespace
