#include "TraceMutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TEST(TraceMutex, ResultCodes)
{
    CTraceMutex never;
    EXPECT_EQ(never.Lock(), -2);
    EXPECT_EQ(never.Unlock(), -2);

    CTraceMutex mutex;
    EXPECT_EQ(mutex.Create(), 0);
    EXPECT_EQ(mutex.Create(), -1);
    EXPECT_EQ(mutex.Lock(), 0);  // the first mutex is still in place and works
    EXPECT_EQ(mutex.Unlock(), 0);
}

TEST(TraceMutex, OwnerLocksAgainAndMustUnlockAsOften)
{
    CTraceMutex mutex;
    ASSERT_EQ(mutex.Create(), 0);
    ASSERT_EQ(mutex.Lock(), 0);
    ASSERT_EQ(mutex.Lock(), 0);  // would hang if the mutex were not recursive

    std::atomic<bool> otherGotIt{false};
    std::thread other([&] {
        mutex.Lock();
        otherGotIt = true;
        mutex.Unlock();
    });
    mutex.Unlock();
    // Still held once: the other thread cannot have taken it.
    EXPECT_FALSE(otherGotIt.load());
    mutex.Unlock();
    other.join();
    EXPECT_TRUE(otherGotIt.load());
}

TEST(TraceMutex, ExcludesOtherThreads)
{
    CTraceMutex mutex;
    ASSERT_EQ(mutex.Create(), 0);
    long counter = 0;
    auto work = [&] {
        for (int i = 0; i < 20000; ++i) {
            mutex.Lock();
            counter = counter + 1;
            mutex.Unlock();
        }
    };
    std::thread a(work), b(work), c(work);
    a.join();
    b.join();
    c.join();
    EXPECT_EQ(counter, 60000);
}

}  // namespace
