#include "TraceMutex.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "LockProbe.h"

// Asks the platform's lock whether another thread could take it now.
struct CTraceMutexTestAccess {
    static bool OtherThreadCanTake(CTraceMutex& mutex)
    {
        return !OthersMustWaitFor(*mutex._handle);
    }
};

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
    EXPECT_FALSE(CTraceMutexTestAccess::OtherThreadCanTake(mutex));
    ASSERT_EQ(mutex.Unlock(), 0);
    EXPECT_FALSE(CTraceMutexTestAccess::OtherThreadCanTake(mutex))
        << "released by one Unlock of two";
    ASSERT_EQ(mutex.Unlock(), 0);
    EXPECT_TRUE(CTraceMutexTestAccess::OtherThreadCanTake(mutex));
}

// TryLock takes a free lock and the owner's own again, and returns at once
// when another thread holds it, leaving it to that thread.
TEST(TraceMutex, TryLockTakesOnlyAFreeOrOwnLock)
{
    CTraceMutex never;
    EXPECT_EQ(never.TryLock(), -2);

    CTraceMutex mutex;
    ASSERT_EQ(mutex.Create(), 0);
    ASSERT_EQ(mutex.TryLock(), 0);
    EXPECT_EQ(mutex.TryLock(), 0) << "the owner's own lock";
    int byStranger = 1;
    std::thread([&] { byStranger = mutex.TryLock(); }).join();
    EXPECT_EQ(byStranger, -4);
    ASSERT_EQ(mutex.Unlock(), 0);
    EXPECT_FALSE(CTraceMutexTestAccess::OtherThreadCanTake(mutex)) << "taken twice, released once";
    ASSERT_EQ(mutex.Unlock(), 0);
    EXPECT_TRUE(CTraceMutexTestAccess::OtherThreadCanTake(mutex));
    std::thread([&] { byStranger = mutex.TryLock() == 0 ? mutex.Unlock() : -9; }).join();
    EXPECT_EQ(byStranger, 0) << "free again";
}

// An Unlock from a thread that does not hold the lock neither releases it nor
// spoils the owner's count.
TEST(TraceMutex, UnlockByAnotherThreadChangesNothing)
{
    CTraceMutex mutex;
    ASSERT_EQ(mutex.Create(), 0);
    ASSERT_EQ(mutex.Lock(), 0);
    std::thread stranger([&] { mutex.Unlock(); });
    stranger.join();
    EXPECT_FALSE(CTraceMutexTestAccess::OtherThreadCanTake(mutex)) << "released by a stranger";
    ASSERT_EQ(mutex.Unlock(), 0);
    EXPECT_TRUE(CTraceMutexTestAccess::OtherThreadCanTake(mutex));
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

// 32 threads take turns, each holding the lock across a yield of the
// processor, so that most of the others spin out and sleep in the wait. Every
// release must hand the lock on, or a round hangs (and the test's time limit
// ends it); each round ends with sleepers that only a release can wake.
TEST(TraceMutex, ThirtyTwoThreadsTakeTurns)
{
    constexpr int kRounds = 20;
    constexpr int kThreads = 32;
    constexpr int kTurns = 100;
    for (int round = 0; round < kRounds; ++round) {
        CTraceMutex mutex;
        ASSERT_EQ(mutex.Create(), 0);
        long counter = 0;
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&] {
                for (int i = 0; i < kTurns; ++i) {
                    mutex.Lock();
                    const long seen = counter;
                    std::this_thread::yield();
                    counter = seen + 1;
                    mutex.Unlock();
                }
            });
        }
        for (std::thread& thread : threads) thread.join();
        ASSERT_EQ(counter, long{kThreads} * kTurns) << "round " << round;
    }
}

}  // namespace
