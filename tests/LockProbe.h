#pragma once

#include "platform/Platform.h"

// Whether a thread other than the callers would have to wait for mutex now:
// each platform asks its own lock (LockProbePosix.cpp, LockProbeWin32.cpp).
bool OthersMustWaitFor(prelta::platform::RecursiveMutex& mutex);
