// The platform layer on POSIX systems (Linux).
#include "Platform.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <pthread.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "IniText.h"

namespace prelta::platform {

const char kPathSeparators[] = "/\\";
const char kOpenPathSeparators[] = "/\\";
const char kLineEnd[] = "\n";
const char kPreferredSeparator = '/';

// The C library's backward search for each separator, the second only after
// the first one found.
std::size_t AfterLastPathSeparator(const char* path, std::size_t size)
{
    const auto* slash = static_cast<const char*>(memrchr(path, '/', size));
    const std::size_t start = slash == nullptr ? 0 : static_cast<std::size_t>(slash - path) + 1;
    const auto* backslash = static_cast<const char*>(memrchr(path + start, '\\', size - start));
    return backslash == nullptr ? start : static_cast<std::size_t>(backslash - path) + 1;
}

bool ExecutableFolder(std::string& folder)
{
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof path)
        return false;  // failed or truncated
    const std::string executable(path, static_cast<size_t>(length));
    folder = executable.substr(0, executable.rfind('/'));
    return true;
}

namespace {

bool IsAbsolute(const char* path)
{
    return path != nullptr && path[0] == '/';
}

// The home folder: $HOME when set, otherwise the password database's entry.
bool HomeFolder(std::string& folder)
{
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') {
        folder = home;
        return true;
    }
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr || found->pw_dir[0] == '\0') {
        return false;
    }
    folder = found->pw_dir;
    return true;
}

}  // namespace

// $XDG_DATA_HOME when it is absolute (relative values are ignored, as the XDG
// rules ask), otherwise ~/.local/share.
bool AppDataFolder(std::string& folder)
{
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (IsAbsolute(dataHome)) {
        folder = dataHome;
    } else if (HomeFolder(folder)) {
        folder += "/.local/share";
    } else {
        return false;
    }
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return true;
}

namespace {

// The whole of a regular file of at most kMaxIniFileSize bytes; empty for
// anything else. The file is opened without waiting and checked once open, so
// a folder, a FIFO or a device is never read: start-up can wait on none.
std::string ReadRegularFile(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::string();
    std::string text;
    struct stat info {
    };
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
        static_cast<std::uint64_t>(info.st_size) <= kMaxIniFileSize) {
        text.resize(static_cast<std::size_t>(info.st_size));
        std::size_t length = 0;
        while (length < text.size()) {
            const ssize_t got = read(fd, &text[length], text.size() - length);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            length += static_cast<std::size_t>(got);
        }
        text.resize(length);
    }
    close(fd);
    return text;
}

}  // namespace

std::string ReadIniString(const std::string& iniPath, const char* section, const char* key,
                          const char* defaultValue)
{
    return LookupIniValue(ReadRegularFile(iniPath), section, key, defaultValue);
}

namespace {

// A futex lock (free, held, held with sleepers) made recursive by an owner
// and a depth. Uncontended it costs one compare-and-swap and one exchange.
// Contended, a thread spins a while before it sleeps: a record holds the lock
// for about one write(2), so the lock is mostly free again before a sleeper
// could even be woken, and on 4 writers this doubled the throughput of
// sleeping at once (bench/LockCandidates.cpp).
struct RecursiveLock {
    std::atomic<int> state{0};
    std::atomic<std::uintptr_t> owner{0};  // read by others only to see it is not theirs
    unsigned depth = 0;                    // the owner's alone
};

// The calling thread's identity as the lock's owner, never 0. The thread
// pointer where the compiler reads it in one instruction (it is what glibc's
// pthread_self returns on x86-64), so that the record path makes no call into
// the C library for it.
std::uintptr_t ThisThread()
{
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__aarch64__))
    return reinterpret_cast<std::uintptr_t>(__builtin_thread_pointer());
#else
    return static_cast<std::uintptr_t>(pthread_self());
#endif
}

constexpr int kFree = 0;
constexpr int kHeld = 1;
constexpr int kHeldWithSleepers = 2;
constexpr int kSpins = 1000;

bool TryTake(std::atomic<int>& state)
{
    int expected = kFree;
    return state.compare_exchange_strong(expected, kHeld, std::memory_order_acquire,
                                         std::memory_order_relaxed);
}

void Futex(std::atomic<int>& state, int operation, int value)
{
    syscall(SYS_futex, reinterpret_cast<int*>(&state), operation, value, nullptr, nullptr, 0);
}

// Tells the processor that this thread is waiting in a loop.
void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
    __asm__ __volatile__("yield");
#endif
}

// Out of line, so that the uncontended path saves no registers for it.
__attribute__((noinline)) void TakeContended(std::atomic<int>& state)
{
    for (int spin = 0; spin < kSpins; ++spin) {
        CpuRelax();
        if (state.load(std::memory_order_relaxed) == kFree && TryTake(state)) return;
    }
    while (state.exchange(kHeldWithSleepers, std::memory_order_acquire) != kFree) {
        Futex(state, FUTEX_WAIT_PRIVATE, kHeldWithSleepers);
    }
}

}  // namespace

void* CreateRecursiveMutex()
{
    return new (std::nothrow) RecursiveLock;
}

void LockMutex(void* mutex)
{
    auto* lock = static_cast<RecursiveLock*>(mutex);
    const std::uintptr_t self = ThisThread();
    if (lock->owner.load(std::memory_order_relaxed) == self) {
        ++lock->depth;
        return;
    }
    if (!TryTake(lock->state)) TakeContended(lock->state);
    lock->owner.store(self, std::memory_order_relaxed);
    lock->depth = 1;
}

bool TryLockMutex(void* mutex)
{
    auto* lock = static_cast<RecursiveLock*>(mutex);
    const std::uintptr_t self = ThisThread();
    if (lock->owner.load(std::memory_order_relaxed) == self) {
        ++lock->depth;
        return true;
    }
    if (!TryTake(lock->state)) return false;
    lock->owner.store(self, std::memory_order_relaxed);
    lock->depth = 1;
    return true;
}

// An unlock by a thread that does not hold the lock changes nothing.
void UnlockMutex(void* mutex)
{
    auto* lock = static_cast<RecursiveLock*>(mutex);
    if (lock->owner.load(std::memory_order_relaxed) != ThisThread()) return;
    if (--lock->depth > 0) return;
    lock->owner.store(0, std::memory_order_relaxed);
    if (lock->state.exchange(kFree, std::memory_order_release) == kHeldWithSleepers) {
        Futex(lock->state, FUTEX_WAKE_PRIVATE, 1);
    }
}

void DestroyMutex(void* mutex)
{
    delete static_cast<RecursiveLock*>(mutex);
}

std::time_t CurrentTime()
{
    return std::time(nullptr);
}

std::tm LocalTime(std::time_t time)
{
    std::tm local{};
    localtime_r(&time, &local);
    return local;
}

void PrepareLocalTime()
{
    LocalTime(CurrentTime());
}

}  // namespace prelta::platform
