#pragma once

// The library reports nothing to its host, exceptions included: each entry
// point runs its work through one of these. A cancelled thread's unwind is no
// failure and goes on through to the host's thread.
#include "platform/ThreadCancellation.h"

namespace prelta {

// Runs work; true when it returned, false when it threw.
template <typename Work>
PRELTA_CATCHES_THREAD_CANCELLATION bool RunsWithoutThrowing(Work&& work)
{
    try {
        work();
        return true;
    } catch (const platform::ThreadCancellation&) {
        throw;
    } catch (...) {
        return false;
    }
}

// work's result, or fallback when it threw.
template <typename Result, typename Work>
PRELTA_CATCHES_THREAD_CANCELLATION Result ResultOrFallback(Result fallback, Work&& work)
{
    try {
        return work();
    } catch (const platform::ThreadCancellation&) {
        throw;
    } catch (...) {
        return fallback;
    }
}

}  // namespace prelta
