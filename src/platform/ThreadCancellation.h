#pragma once

// What a cancelled thread unwinds with. glibc's pthread_cancel and
// pthread_exit unwind the thread's stack with this "exception", which a catch
// may look at but must throw on: swallowed, it aborts the process. The C++
// runtime of both platforms (libstdc++, also under MinGW-w64) names it.
#include <cxxabi.h>

namespace prelta::platform {

using ThreadCancellation = abi::__forced_unwind;

}  // namespace prelta::platform
