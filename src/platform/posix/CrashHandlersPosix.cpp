// The crash handlers on POSIX systems (Linux): handlers of the signals that
// end a process at a fault or an abort, on an alternate signal stack.
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/CrashHandlers.h"

namespace prelta::platform {

namespace {

struct HandledSignal {
    int number;
    const char* name;
};

constexpr HandledSignal kHandledSignals[] = {
    {SIGSEGV, "SIGSEGV"}, {SIGBUS, "SIGBUS"},   {SIGFPE, "SIGFPE"},
    {SIGILL, "SIGILL"},   {SIGABRT, "SIGABRT"},
};
constexpr std::size_t kSignalCount = sizeof kHandledSignals / sizeof kHandledSignals[0];

// Enough for the handler, which builds its line in static storage, and for a
// sanitizer's frames around it.
constexpr std::size_t kAlternateStackSize = 64 * 1024;
constexpr std::size_t kLongestExecutableName = 256;

std::atomic<CrashCallback> crashCallback{nullptr};
// What each handler replaced, and whether it did; written only while the
// handlers are not installed.
struct sigaction previousActions[kSignalCount];
bool replaced[kSignalCount];
// The alternate stack, and the thread it was given to. Its memory is never
// freed: a thread keeps it as its alternate stack until the handlers are
// removed on that same thread, which may never happen.
void* alternateStack = nullptr;
pid_t alternateStackThread = 0;
// The executable's file name, for faults in the executable itself, whose
// entry in the loader's list has no name.
char executableName[kLongestExecutableName];

pid_t ThisThreadId()
{
    return static_cast<pid_t>(syscall(SYS_gettid));
}

std::size_t SlotOf(int signal)
{
    std::size_t slot = 0;
    while (slot + 1 < kSignalCount && kHandledSignals[slot].number != signal) ++slot;
    return slot;
}

const char* FileNameOf(const char* path)
{
    const char* const slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

void FindExecutableName()
{
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return;
    path[length] = '\0';
    std::strncpy(executableName, FileNameOf(path), sizeof executableName - 1);
}

// The faulting instruction, from the context the kernel saved.
bool InstructionOf(const void* context, std::uintptr_t& instruction)
{
    const auto* saved = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    instruction = static_cast<std::uintptr_t>(saved->uc_mcontext.gregs[REG_RIP]);
    return true;
#elif defined(__i386__)
    instruction = static_cast<std::uintptr_t>(saved->uc_mcontext.gregs[REG_EIP]);
    return true;
#elif defined(__aarch64__)
    instruction = static_cast<std::uintptr_t>(saved->uc_mcontext.pc);
    return true;
#else
    (void)saved;
    (void)instruction;
    return false;
#endif
}

// How a page fault accessed its address, from the x86 error code: bit 1 a
// write, bit 4 an instruction fetch.
const char* AccessKindOf(const void* context)
{
#if defined(__x86_64__) || defined(__i386__)
    const auto* saved = static_cast<const ucontext_t*>(context);
    const auto error = static_cast<unsigned long>(saved->uc_mcontext.gregs[REG_ERR]);
    if ((error & 16) != 0) return "execute";
    return (error & 2) != 0 ? "write" : "read";
#else
    (void)context;
    return nullptr;
#endif
}

// The loaded object that holds address, and the offset in it that addr2line
// takes. _dl_find_object takes no lock and is safe in a signal handler, where
// dladdr and dl_iterate_phdr would wait for the loader's lock.
bool FindModule(std::uintptr_t address, CrashFacts& facts)
{
#if defined(__GLIBC__) && __GLIBC_PREREQ(2, 35)
    dl_find_object found;
    if (_dl_find_object(reinterpret_cast<void*>(address), &found) != 0) return false;
    const link_map* const map = found.dlfo_link_map;
    if (map == nullptr) return false;
    facts.moduleOffset = address - static_cast<std::uintptr_t>(map->l_addr);
    const bool named = map->l_name != nullptr && map->l_name[0] != '\0';
    facts.module = named ? FileNameOf(map->l_name) : executableName;
    return true;
#else
    (void)address;
    (void)facts;
    return false;
#endif
}

void OnCrashSignal(int signal, siginfo_t* info, void* context);

bool IsOurs(const struct sigaction& action)
{
    return (action.sa_flags & SA_SIGINFO) != 0 && action.sa_sigaction == OnCrashSignal;
}

// The crash goes on as it would have without this handler: the action it
// replaced is put back, and the signal comes again. A fault comes again by
// itself, as the faulting instruction runs again when the handler returns, so
// that the previous handler sees the fault's own information; a signal that
// was sent (abort, kill) is sent again, and arrives once this handler
// returns, since it is blocked until then.
bool Ignores(const struct sigaction& action)
{
    return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_IGN;
}

void OnCrashSignal(int signal, siginfo_t* info, void* context)
{
    const int savedErrno = errno;
    const std::size_t slot = SlotOf(signal);
    const bool fault = info != nullptr && info->si_code > 0;
    const struct sigaction& previous = previousActions[slot];
    // A signal sent to a host that ignores it changes nothing, as without this
    // handler: no crash line, and the host goes on tracing. A fault is another
    // matter: it comes again when the handler returns, and the system ends
    // the process whatever it ignores.
    if (!fault && Ignores(previous)) {
        errno = savedErrno;
        return;
    }

    CrashFacts facts;
    facts.name = kHandledSignals[slot].name;
    facts.number = static_cast<std::uint32_t>(signal);
    facts.hasInstruction = context != nullptr && InstructionOf(context, facts.instruction);
    if (facts.hasInstruction) FindModule(facts.instruction, facts);
    if (fault && (signal == SIGSEGV || signal == SIGBUS)) {
        facts.hasAccess = true;
        facts.accessAddress = reinterpret_cast<std::uintptr_t>(info->si_addr);
        if (signal == SIGSEGV && context != nullptr) facts.accessKind = AccessKindOf(context);
    }
    facts.thread = static_cast<std::uint64_t>(ThisThreadId());
    facts.endsProcess = (previous.sa_flags & SA_SIGINFO) == 0 &&
                        (previous.sa_handler == SIG_DFL || Ignores(previous));
    const CrashCallback callback = crashCallback.load(std::memory_order_acquire);
    if (callback != nullptr) callback(facts);

    // A handler installed over this one that called it goes on by itself.
    struct sigaction current {
    };
    if (sigaction(signal, nullptr, &current) == 0 && IsOurs(current)) {
        sigaction(signal, &previousActions[slot], nullptr);
        if (!fault) raise(signal);
    }
    errno = savedErrno;
}

// A stack overflow leaves no stack for a handler: the thread that installs
// the handlers gets an alternate stack, unless it has one of its own.
void GiveThisThreadAnAlternateStack()
{
    stack_t current{};
    if (sigaltstack(nullptr, &current) != 0 || (current.ss_flags & SS_DISABLE) == 0) return;
    const pid_t self = ThisThreadId();
    if (alternateStack == nullptr || (alternateStackThread != 0 && alternateStackThread != self)) {
        void* const memory = mmap(nullptr, kAlternateStackSize, PROT_READ | PROT_WRITE,
                                  MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
        if (memory == MAP_FAILED) return;
        alternateStack = memory;  // one still given to another thread stays its
    }
    stack_t ours{};
    ours.ss_sp = alternateStack;
    ours.ss_size = kAlternateStackSize;
    if (sigaltstack(&ours, nullptr) == 0) alternateStackThread = self;
}

void TakeBackAlternateStack()
{
    if (alternateStackThread != ThisThreadId()) return;
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && current.ss_sp == alternateStack &&
        (current.ss_flags & (SS_DISABLE | SS_ONSTACK)) == 0) {
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        sigaltstack(&off, nullptr);
    }
    alternateStackThread = 0;
}

}  // namespace

bool InstallCrashHandlers(CrashCallback callback, CrashSurvivedCallback /*survived*/)
{
    crashCallback.store(callback, std::memory_order_release);
    if (executableName[0] == '\0') FindExecutableName();
    struct sigaction ours {
    };
    ours.sa_sigaction = OnCrashSignal;
    ours.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&ours.sa_mask);
    bool any = false;
    for (std::size_t slot = 0; slot < kSignalCount; ++slot) {
        replaced[slot] =
            sigaction(kHandledSignals[slot].number, &ours, &previousActions[slot]) == 0;
        any = any || replaced[slot];
    }
    if (any) GiveThisThreadAnAlternateStack();
    return any;
}

void RemoveCrashHandlers()
{
    for (std::size_t slot = 0; slot < kSignalCount; ++slot) {
        if (!replaced[slot]) continue;
        struct sigaction current {
        };
        if (sigaction(kHandledSignals[slot].number, nullptr, &current) == 0 && IsOurs(current)) {
            sigaction(kHandledSignals[slot].number, &previousActions[slot], nullptr);
        }
        replaced[slot] = false;
    }
    TakeBackAlternateStack();
}

CrashTime CrashTimeNow()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    CrashTime time;
    time.seconds = now.tv_sec;
    time.milliseconds = static_cast<int>(now.tv_nsec / 1000000);
    return time;
}

// Non-blocking for the one write, so that a FIFO whose reader stopped cannot
// hold the crash up; a regular file is written as ever.
void WriteCrashLine(const OutputFile& file, const char* line, std::size_t size)
{
    const int descriptor = static_cast<int>(file.handle);
    const int status = fcntl(descriptor, F_GETFL);
    const bool madeNonBlocking =
        status != -1 && fcntl(descriptor, F_SETFL, status | O_NONBLOCK) == 0;
    ssize_t written;
    do {
        written = write(descriptor, line, size);
    } while (written < 0 && errno == EINTR);
    if (madeNonBlocking) fcntl(descriptor, F_SETFL, status);
}

}  // namespace prelta::platform
