#include "ThreadStatePosix.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

pid_t CurrentThreadId()
{
    return static_cast<pid_t>(syscall(SYS_gettid));
}

namespace {

// The number of the system call thread tid is blocked in; -1 while it runs.
long BlockingSystemCall(pid_t tid)
{
    std::ifstream state("/proc/self/task/" + std::to_string(tid) + "/syscall");
    long number = -1;
    if (!(state >> number)) return -1;  // "running", or the thread has ended
    return number;
}

}  // namespace

bool WaitUntilBlockedIn(pid_t tid, long systemCall, const std::function<bool()>& gaveUp)
{
    for (;;) {
        if (BlockingSystemCall(tid) == systemCall) return true;
        if (gaveUp()) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}
