// Running the crash host on POSIX systems.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "CrashHostRun.h"
#include "MarkerWatch.h"

namespace {

// The link leads to the running test program, so the host is found beside it whatever the working
// directory is.
std::filesystem::path HostPath()
{
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "crash_host";
}

// Never meant to run: the tests only compare its address with what is installed.
void TestFaultHandler(int) {}

// Filled by InstallTestFaultHandler and read by RemoveTestFaultHandler, which must therefore come
// second.
struct sigaction savedTestAction;

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// SA_RESTORER is the C library's, added to every action it installs.
std::string HandlerOf(int signal)
{
    constexpr int kRestorer = 0x04000000;
    struct sigaction action {
    };
    sigaction(signal, nullptr, &action);
    // The two handler fields may share storage, and SA_SIGINFO tells which one holds the address.
    const void* const handler = (action.sa_flags & SA_SIGINFO) != 0
                                    ? reinterpret_cast<void*>(action.sa_sigaction)
                                    : reinterpret_cast<void*>(action.sa_handler);
    return std::to_string(signal) + ":" +
           std::to_string(reinterpret_cast<std::uintptr_t>(handler)) + "/" +
           std::to_string(action.sa_flags & ~kRestorer);
}

}  // namespace

// Reads status as waitpid stored it; the signal is asked for first, as an exit code means
// something only after a normal exit.
std::string Describe(const HostEnd& end)
{
    if (!end.ended) return "not ended";
    if (WIFSIGNALED(end.status)) {
        return "killed by signal " + std::to_string(WTERMSIG(end.status)) +
               (WCOREDUMP(end.status) ? " (core dumped)" : "");
    }
    return "exit code " + std::to_string(WEXITSTATUS(end.status));
}

// Without core dumps, which would fill the test's folder.
HostEnd RunCrashHost(const std::string& crashCase, const std::filesystem::path& traceFile,
                     const std::string& marker, int limitSeconds)
{
    HostEnd end;
    const std::string program = HostPath().string();
    const pid_t child = fork();
    if (child == 0) {
        // The limit survives execl, so it holds for the host while the test process keeps its own.
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        execl(program.c_str(), program.c_str(), crashCase.c_str(), static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit leaves the stdio buffers copied from the parent
        // unwritten, and the parent then sees a host that ended with exit code 127.
        _exit(127);
    }
    if (child < 0) return end;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::seconds(limitSeconds);
    MarkerWatch watch(traceFile, marker);
    int status = 0;
    // WNOHANG makes waitpid return 0 while the host runs, which leaves time to look for the marker
    // and check the deadline.
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            kill(child, SIGKILL);
            // Collects the killed child so that no zombie stays behind; end.ended is still false,
            // which tells the caller that the host hung.
            waitpid(child, &status, 0);
            return end;
        }
        watch.Look();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    end.ended = true;
    end.status = static_cast<std::uint32_t>(status);
    // Taken right after the loop notices the end, so the figure can be late by about one pause of
    // 2 ms.
    end.secondsAfterMarker = watch.SecondsSinceSeen();
    return end;
}

bool CrashesAreExceptions()
{
    return false;
}

std::string CrashUnrecordableBecause(const std::string& /*crashCase*/)
{
    return std::string();
}

std::string CrashLineMayOverlapBecause(const std::string& /*crashCase*/)
{
    return std::string();
}

std::string CurrentFaultHandler()
{
    return HandlerOf(SIGSEGV);
}

std::string CurrentCrashHandlers()
{
    std::string handlers;
    // Each signal gives an entry of the form number:handler/flags, so two snapshots differ when a
    // handler or its flags changed.
    for (const int signal : kCrashSignals) handlers += HandlerOf(signal) + " ";
    stack_t stack{};
    // With a null first argument this only reads the alternate stack, which belongs to the calling
    // thread.
    sigaltstack(nullptr, &stack);
    handlers += "stack:" + std::to_string(reinterpret_cast<std::uintptr_t>(stack.ss_sp)) + "/" +
                std::to_string(stack.ss_flags);
    return handlers;
}

void InstallTestFaultHandler()
{
    struct sigaction action {
    };
    action.sa_handler = TestFaultHandler;
    sigemptyset(&action.sa_mask);
    sigaction(SIGSEGV, &action, &savedTestAction);
}

void InstallDefaultFaultHandling()
{
    // Leaves savedTestAction alone, so RemoveTestFaultHandler can still bring back what was there
    // at first.
    signal(SIGSEGV, SIG_DFL);
}

void RemoveTestFaultHandler()
{
    sigaction(SIGSEGV, &savedTestAction, nullptr);
}
