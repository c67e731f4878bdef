// The test support's POSIX side.
#include <dlfcn.h>
#include <fcntl.h>
#include <pwd.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "TraceTestSupport.h"

// The link /proc/self/exe leads to the running program, whatever the current folder is; SetUp
// changes that folder for the tests.
fs::path ExecutableFolder()
{
    return fs::read_symlink("/proc/self/exe").parent_path();
}

fs::path LibraryFolder()
{
    Dl_info library{};
    const auto function = reinterpret_cast<void*>(&CPreltaTrace::destroy);
    // dladdr finds the loaded module that contains an address, so the address of a library
    // function leads to the library's own file. A failed lookup gives an empty path.
    if (dladdr(function, &library) == 0 || library.dli_fname == nullptr) return fs::path();
    return fs::canonical(library.dli_fname).parent_path();
}

bool RedirectAppDataFolder(const fs::path& folder)
{
    // The last argument, 1, replaces a value that is already set.
    return setenv("XDG_DATA_HOME", folder.c_str(), 1) == 0;
}

// Nothing needs undoing: setenv changes only this process's environment, and the next SetUp points
// the variable at its own scratch folder again.
void RestoreAppDataFolder() {}

bool SystemAppDataFolder(fs::path& /*folder*/)
{
    return false;  // it would be the user's own ~/.local/share
}

// Needs root, to change user and root folder, and a user number without a password entry;
// otherwise it returns -1. The body's result travels as an exit code, so only its low 8 bits
// arrive: 0 to 255. Codes 100 and 101 report that the child could not be prepared.
int RunWithoutAppDataFolder(int (*body)(), const fs::path& root)
{
    constexpr uid_t kUserWithoutEntry = 54321;
    if (geteuid() != 0 || getpwuid(kUserWithoutEntry) != nullptr) return -1;
    const pid_t child = fork();
    if (child == 0) {
        unsetenv("XDG_DATA_HOME");
        unsetenv("HOME");
        // chroot must come while the child is still root. It leaves the current folder where it
        // was, outside the new root, hence the chdir.
        if (!root.empty() && (chroot(root.c_str()) != 0 || chdir("/") != 0)) _exit(101);
        // The group changes first, because after setuid the process no longer has the right to
        // change it.
        if (setgid(kUserWithoutEntry) != 0 || setuid(kUserWithoutEntry) != 0) _exit(100);
        // _exit skips the exit handlers and stream buffers copied from the parent, which would
        // otherwise run or be written a second time.
        _exit(body());
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

bool SlashSeparates()
{
    return true;
}

std::string TraceTest::LineEnd()
{
    return "\n";
}

int ProcessId()
{
    return static_cast<int>(getpid());
}

int ThreadCount()
{
    std::error_code error;
    // The folder holds one entry per thread, and the iterator leaves out "." and "..", so the
    // number of entries is the number of threads.
    const fs::directory_iterator tasks("/proc/self/task", error);
    if (error) return -1;
    return static_cast<int>(std::distance(tasks, fs::directory_iterator()));
}

std::tm LocalTimeOf(std::time_t time)
{
    std::tm local{};
    localtime_r(&time, &local);
    return local;
}

unsigned AnsiCodePage()
{
    return 0;
}

bool HeldFilesResistRemoval()
{
    return false;
}

FileFollower::FileFollower(const fs::path& file) : _handle(open(file.c_str(), O_RDONLY)) {}

FileFollower::~FileFollower()
{
    if (IsOpen()) close(static_cast<int>(_handle));
}

bool FileFollower::IsOpen() const
{
    return _handle >= 0;
}

// The descriptor keeps its position between calls, so each call goes on where the last one
// stopped. Reading ends at the present end of the file or on an error; with no open file the
// result is empty.
std::string FileFollower::ReadNew()
{
    std::string content;
    char chunk[4096];
    ssize_t length;
    while (IsOpen() && (length = read(static_cast<int>(_handle), chunk, sizeof chunk)) > 0) {
        content.append(chunk, static_cast<size_t>(length));
    }
    return content;
}

TestProcess::TestProcess(const std::string& test) : _process(-1)
{
    const std::string program = fs::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=" + test;
    std::string alsoDisabled = "--gtest_also_run_disabled_tests";
    // The array points into the three strings above, which must stay alive until posix_spawn
    // returns.
    char* const argv[] = {const_cast<char*>(program.c_str()), &alsoDisabled[0], &filter[0],
                          nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    // If the start fails, _process stays -1 and IsStarted tells the caller.
    if (posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ) == 0) {
        _process = child;
    }
    posix_spawn_file_actions_destroy(&actions);
}

TestProcess::~TestProcess()
{
    // A limit of 0 kills a child that is still running and collects it, so no zombie stays behind.
    if (IsStarted()) Wait(0);
}

bool TestProcess::IsStarted() const
{
    return _process > 0;
}

int TestProcess::Wait(int limitSeconds)
{
    if (!IsStarted()) return -1;
    const pid_t child = static_cast<pid_t>(_process);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
    int status = 0;
    pid_t ended;
    // The child is asked before the clock, so even with a limit of 0 one that has already ended
    // still gives its exit code.
    while ((ended = waitpid(child, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Zero means still running at the limit. The blocking waitpid collects the killed child, and
    // since ended stays 0 the result is -1.
    if (ended == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        status = -1;
    }
    // The number may be given to another process once the child is collected, so it is dropped; a
    // second Wait returns -1.
    _process = -1;
    return ended == child && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The write(2) and writev(2) calls of the process so far: syscw of /proc/self/io.
long long SystemWritesSoFar()
{
    std::ifstream io("/proc/self/io");
    std::string name;
    long long value = -1;
    // Each line is a name with its colon and a number, such as "syscw: 12", so the colon is part
    // of the compared text.
    while (io >> name >> value) {
        if (name == "syscw:") return value;
    }
    return -1;
}

// The first number of the fourth field of /proc/loadavg ("running/all").
int RunnableThreadsOfTheSystem()
{
    std::ifstream loadAverage("/proc/loadavg");
    double minute1 = 0, minutes5 = 0, minutes15 = 0;
    int runnable = -1;
    // Reading an int stops at the slash: "0.20 0.18 0.12 2/310 11206" gives 2.
    if (!(loadAverage >> minute1 >> minutes5 >> minutes15 >> runnable)) return -1;
    return runnable;
}

int ProcessorsOfThisProcess()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    // Process 0 means the caller. If the mask cannot be read, one processor is assumed.
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return CPU_COUNT(&set);
}
