#include "TraceMutex.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/Platform.h"

// Tries the lock from a thread of its own, which would have to wait for it.
struct CTraceMutexTestAccess {
    static bool OtherThreadCanTake(CTraceMutex& mutex)
    {
        bool taken = false;
        std::thread other([&] {
            taken = prelta::platform::TryLockMutex(mutex._handle);
            if (taken) mutex.Unlock();
        });
        other.join();
        return taken;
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

}  // namespace
