#pragma once

#include <pthread.h>
#include <sys/types.h>

#include <atomic>
#include <cstddef>

// A host thread that makes one call into the library, cancelled before the
// call if asked: the cancellation then waits for the call's first chance.
struct HostThread {
    void (*call)();
    bool cancelledBeforeTheCall = false;
    std::atomic<pid_t> id{0};
    std::atomic<bool> returned{false};
    pthread_t thread{};
    // A stack of the test's own, when set, which it may unmap once the
    // thread is joined.
    void* stack = nullptr;
    std::size_t stackSize = 0;

    // Starts the thread and waits until it knows its id.
    bool Start();
    // Joins the thread: whether it ended cancelled.
    bool EndedCancelled();
    // Joins the thread: whether it ended within the limit, cancelled or not.
    bool EndsWithin(int limitSeconds);
};
