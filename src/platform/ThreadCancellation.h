#pragma once

// What a cancelled thread unwinds with. glibc's pthread_cancel and
// pthread_exit unwind the thread's stack with this "exception", which a catch
// may look at but must throw on: swallowed, it aborts the process. The C++
// runtime of both platforms (libstdc++, also under MinGW-w64) names it.
#include <cxxabi.h>

// Marks a function that catches ThreadCancellation. The unwind carries no
// object, so the catch binds its reference to null, as the runtime means it
// to; the undefined-behaviour sanitizer would report that.
#define PRELTA_CATCHES_THREAD_CANCELLATION __attribute__((no_sanitize_undefined))

namespace prelta::platform {

using ThreadCancellation = abi::__forced_unwind;

}  // namespace prelta::platform
