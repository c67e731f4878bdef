// Threads that find the lock held and really go to sleep in the kernel's
// futex wait: each release must wake the next sleeper.
#include <sys/syscall.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "ThreadStatePosix.h"
#include "TraceMutex.h"

namespace {

// A thread that takes the mutex once and lets it go again.
struct Contender {
    std::atomic<pid_t> threadId{0};
    std::atomic<bool> tookIt{false};
    std::thread thread;

    explicit Contender(CTraceMutex& mutex)
        : thread([this, &mutex] {
              threadId = CurrentThreadId();
              mutex.Lock();
              tookIt = true;
              mutex.Unlock();
          })
    {
    }

    // Waits until the thread sleeps in the futex wait; false when it took the
    // mutex instead.
    bool Sleeps()
    {
        while (threadId == 0) std::this_thread::yield();
        return WaitUntilBlockedIn(threadId, SYS_futex, [this] { return tookIt.load(); });
    }
};

TEST(TraceMutexSleepers, EachReleaseWakesTheNextSleeper)
{
    for (const int sleepers : {1, 4}) {
        SCOPED_TRACE(std::to_string(sleepers) + " sleepers");
        CTraceMutex mutex;
        ASSERT_EQ(mutex.Create(), 0);
        ASSERT_EQ(mutex.Lock(), 0);
        std::vector<std::unique_ptr<Contender>> contenders;
        for (int i = 0; i < sleepers; ++i) {
            contenders.push_back(std::make_unique<Contender>(mutex));
            ASSERT_TRUE(contenders.back()->Sleeps()) << "took a held mutex";
        }
        ASSERT_EQ(mutex.Unlock(), 0);
        for (auto& contender : contenders) {
            contender->thread.join();  // a lost wake-up hangs here
            EXPECT_TRUE(contender->tookIt);
        }
    }
}

}  // namespace
