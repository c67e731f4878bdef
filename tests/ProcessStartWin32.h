#pragma once

#include <windows.h>

// Starts a process with start (a call of CreateProcess that returns whether
// it started), tried again a few times: under a busy Wine a start fails now
// and then with an internal error, though the same start works a moment
// later. A program that cannot start at all still fails every try.
template <typename Start>
bool StartedAfterRetries(Start start)
{
    constexpr int kTries = 5;
    for (int attempt = 1; attempt <= kTries; ++attempt) {
        if (start()) return true;
        if (attempt < kTries) Sleep(200);
    }
    return false;
}
