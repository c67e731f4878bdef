#pragma once

#include <pthread.h>

namespace prelta::platform {

// Keeps the calling thread from being cancelled for as long as it lives, so
// that a file it opens is closed again (or kept) before the thread can unwind.
class CancellationDeferred
{
public:
    CancellationDeferred() { pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &_previous); }
    ~CancellationDeferred() { pthread_setcancelstate(_previous, nullptr); }

    CancellationDeferred(const CancellationDeferred&) = delete;
    CancellationDeferred& operator=(const CancellationDeferred&) = delete;

private:
    int _previous = PTHREAD_CANCEL_ENABLE;
};

}  // namespace prelta::platform
