/*
 * Runs one call on its own pthread, optionally with a cancellation already pending, and learns
 * from the join how the thread ended. Start comes first, then one successful join through either
 * EndedCancelled or EndsWithin.
 */
#include "HostThreadPosix.h"

#include <ctime>
#include <thread>

#include "ThreadStatePosix.h"

namespace {

void* RunHostThread(void* argument)
{
    auto* host = static_cast<HostThread*>(argument);
    host->id = CurrentThreadId();
    if (host->cancelledBeforeTheCall) {
        // While disabled, the self-cancel only stays pending; once enabled again, it waits for the
        // next cancellation point.
        pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);
        pthread_cancel(pthread_self());
        pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, nullptr);
    }
    host->call();
    host->returned = true;
    // Acts on a cancellation the call left pending, so returned can be true and the join still
    // give PTHREAD_CANCELED.
    pthread_testcancel();
    return nullptr;
}

}  // namespace

bool HostThread::Start()
{
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return false;
    if (stack != nullptr && pthread_attr_setstack(&attributes, stack, stackSize) != 0) {
        return false;
    }
    const bool created = pthread_create(&thread, &attributes, RunHostThread, this) == 0;
    pthread_attr_destroy(&attributes);
    if (!created) return false;
    while (id == 0) std::this_thread::yield();
    return true;
}

bool HostThread::EndedCancelled()
{
    void* result = nullptr;
    return pthread_join(thread, &result) == 0 && result == PTHREAD_CANCELED;
}

bool HostThread::EndsWithin(int limitSeconds)
{
    timespec deadline{};
    // The timed join takes an absolute CLOCK_REALTIME time.
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += limitSeconds;
    return pthread_timedjoin_np(thread, nullptr, &deadline) == 0;
}
