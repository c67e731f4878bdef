// The crash handlers on Windows: an unhandled-exception filter, a vectored
// handler for the exceptions that bypass such a filter, and the C runtime's
// SIGABRT, which abort() and std::terminate raise.
#include <windows.h>

#include <psapi.h>

#include <atomic>
#include <csignal>

#include "platform/CrashHandlers.h"
#include "platform/win32/AppendLockWin32.h"

// Whether the process is exiting, where code at a library's unload must not
// count on locks that threads ended by the exit may have held.
extern "C" __declspec(dllimport) BOOLEAN NTAPI RtlDllShutdownInProgress(void);

namespace prelta::platform {

namespace {

struct NamedException {
    DWORD code;
    const char* name;
};

// STATUS_HEAP_CORRUPTION and STATUS_STACK_BUFFER_OVERRUN (__fastfail) never
// reach the unhandled-exception filter; a stack overflow may leave it too
// little stack to run.
constexpr DWORD kHeapCorruption = 0xC0000374;
constexpr DWORD kStackBufferOverrun = 0xC0000409;

constexpr NamedException kExceptionNames[] = {
    {EXCEPTION_ACCESS_VIOLATION, "EXCEPTION_ACCESS_VIOLATION"},
    {EXCEPTION_ARRAY_BOUNDS_EXCEEDED, "EXCEPTION_ARRAY_BOUNDS_EXCEEDED"},
    {EXCEPTION_BREAKPOINT, "EXCEPTION_BREAKPOINT"},
    {EXCEPTION_DATATYPE_MISALIGNMENT, "EXCEPTION_DATATYPE_MISALIGNMENT"},
    {EXCEPTION_FLT_DENORMAL_OPERAND, "EXCEPTION_FLT_DENORMAL_OPERAND"},
    {EXCEPTION_FLT_DIVIDE_BY_ZERO, "EXCEPTION_FLT_DIVIDE_BY_ZERO"},
    {EXCEPTION_FLT_INEXACT_RESULT, "EXCEPTION_FLT_INEXACT_RESULT"},
    {EXCEPTION_FLT_INVALID_OPERATION, "EXCEPTION_FLT_INVALID_OPERATION"},
    {EXCEPTION_FLT_OVERFLOW, "EXCEPTION_FLT_OVERFLOW"},
    {EXCEPTION_FLT_STACK_CHECK, "EXCEPTION_FLT_STACK_CHECK"},
    {EXCEPTION_FLT_UNDERFLOW, "EXCEPTION_FLT_UNDERFLOW"},
    {EXCEPTION_ILLEGAL_INSTRUCTION, "EXCEPTION_ILLEGAL_INSTRUCTION"},
    {EXCEPTION_IN_PAGE_ERROR, "EXCEPTION_IN_PAGE_ERROR"},
    {EXCEPTION_INT_DIVIDE_BY_ZERO, "EXCEPTION_INT_DIVIDE_BY_ZERO"},
    {EXCEPTION_INT_OVERFLOW, "EXCEPTION_INT_OVERFLOW"},
    {EXCEPTION_INVALID_DISPOSITION, "EXCEPTION_INVALID_DISPOSITION"},
    {EXCEPTION_NONCONTINUABLE_EXCEPTION, "EXCEPTION_NONCONTINUABLE_EXCEPTION"},
    {EXCEPTION_PRIV_INSTRUCTION, "EXCEPTION_PRIV_INSTRUCTION"},
    {EXCEPTION_SINGLE_STEP, "EXCEPTION_SINGLE_STEP"},
    {EXCEPTION_STACK_OVERFLOW, "EXCEPTION_STACK_OVERFLOW"},
    {kHeapCorruption, "STATUS_HEAP_CORRUPTION"},
    {kStackBufferOverrun, "STATUS_STACK_BUFFER_OVERRUN"},
};

constexpr std::size_t kLongestModuleName = 128;
// The stack kept for the handlers of a stack overflow in the thread that
// installs them, which otherwise have no more than the guard page.
constexpr ULONG kStackGuarantee = 64 * 1024;

using AbortHandler = void (*)(int);

std::atomic<CrashCallback> crashCallback{nullptr};
std::atomic<CrashSurvivedCallback> survivedCallback{nullptr};
LPTOP_LEVEL_EXCEPTION_FILTER previousFilter = nullptr;
bool filterInstalled = false;
PVOID vectoredHandler = nullptr;
AbortHandler previousAbortHandler = SIG_DFL;
bool abortHandlerInstalled = false;

const char* NameOf(DWORD code)
{
    for (const NamedException& known : kExceptionNames) {
        if (known.code == code) return known.name;
    }
    return "exception";
}

// The module that holds address, from the memory's own description and the
// name of the file mapped there: neither waits for the loader lock, which
// GetModuleHandleEx and GetModuleFileName take. Its file name is kept in
// ASCII, other characters as "?".
void FindModule(std::uintptr_t address, CrashFacts& facts, char (&name)[kLongestModuleName])
{
    MEMORY_BASIC_INFORMATION memory{};
    if (VirtualQuery(reinterpret_cast<void*>(address), &memory, sizeof memory) == 0 ||
        memory.Type != MEM_IMAGE || memory.AllocationBase == nullptr) {
        return;
    }
    wchar_t path[MAX_PATH];
    const DWORD length =
        K32GetMappedFileNameW(GetCurrentProcess(), memory.AllocationBase, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return;
    DWORD start = length;
    while (start > 0 && path[start - 1] != L'\\' && path[start - 1] != L'/') --start;
    std::size_t size = 0;
    for (DWORD i = start; i < length && size + 1 < kLongestModuleName; ++i) {
        name[size++] = path[i] >= 0x20 && path[i] < 0x7F ? static_cast<char>(path[i]) : '?';
    }
    name[size] = '\0';
    facts.module = name;
    facts.moduleOffset = address - reinterpret_cast<std::uintptr_t>(memory.AllocationBase);
}

const char* AccessKindOf(ULONG_PTR how)
{
    switch (how) {
        case 0:
            return "read";
        case 1:
            return "write";
        case 8:
            return "execute";
        default:
            return nullptr;
    }
}

void Report(const CrashFacts& facts)
{
    const CrashCallback callback = crashCallback.load(std::memory_order_acquire);
    if (callback != nullptr) callback(facts);
}

void ReportException(const EXCEPTION_RECORD& record, bool endsProcess)
{
    char moduleName[kLongestModuleName];
    CrashFacts facts;
    facts.name = NameOf(record.ExceptionCode);
    facts.number = record.ExceptionCode;
    facts.numberInHex = true;
    facts.instruction = reinterpret_cast<std::uintptr_t>(record.ExceptionAddress);
    facts.hasInstruction = record.ExceptionAddress != nullptr;
    if (facts.hasInstruction) FindModule(facts.instruction, facts, moduleName);
    const bool accessFault = record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION ||
                             record.ExceptionCode == EXCEPTION_IN_PAGE_ERROR;
    if (accessFault && record.NumberParameters >= 2) {
        facts.hasAccess = true;
        facts.accessAddress = static_cast<std::uintptr_t>(record.ExceptionInformation[1]);
        facts.accessKind = AccessKindOf(record.ExceptionInformation[0]);
    }
    facts.thread = GetCurrentThreadId();
    facts.endsProcess = endsProcess;
    Report(facts);
}

// Reached only by what no handler of the host took: the previous filter then
// decides, as it would have alone. The process ends unless it lets the host
// go on.
LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* exception)
{
    if (exception != nullptr && exception->ExceptionRecord != nullptr) {
        ReportException(*exception->ExceptionRecord, true);
    }
    if (previousFilter == nullptr) return EXCEPTION_CONTINUE_SEARCH;
    const LONG decision = previousFilter(exception);
    if (decision == EXCEPTION_CONTINUE_EXECUTION) {
        const CrashSurvivedCallback survived = survivedCallback.load(std::memory_order_acquire);
        if (survived != nullptr) survived();
    }
    return decision;
}

// Sees every exception first, and handles none: it records only those that
// may never reach the filter.
LONG WINAPI OnFirstChanceException(EXCEPTION_POINTERS* exception)
{
    if (exception == nullptr || exception->ExceptionRecord == nullptr) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    const DWORD code = exception->ExceptionRecord->ExceptionCode;
    if (code == kHeapCorruption || code == kStackBufferOverrun ||
        code == EXCEPTION_STACK_OVERFLOW) {
        ReportException(*exception->ExceptionRecord, false);
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

// The C runtime puts SIGABRT back to its default before it calls a handler:
// the handler this one replaced takes the signal again, or the default ends
// the process as abort() would have. abort() ends it even when a handler
// returns.
void OnAbortSignal(int signal)
{
    // A host that ignores SIGABRT goes on after its raise as without this
    // handler, which the runtime's default has just replaced: it is put back,
    // and nothing is written.
    if (previousAbortHandler == SIG_IGN) {
        std::signal(SIGABRT, OnAbortSignal);
        return;
    }
    CrashFacts facts;
    facts.name = "SIGABRT";
    facts.number = static_cast<std::uint32_t>(signal);
    facts.thread = GetCurrentThreadId();
    facts.endsProcess = true;
    Report(facts);
    std::signal(SIGABRT, previousAbortHandler);
    std::raise(SIGABRT);
}

}  // namespace

bool InstallCrashHandlers(CrashCallback callback, CrashSurvivedCallback survived)
{
    crashCallback.store(callback, std::memory_order_release);
    survivedCallback.store(survived, std::memory_order_release);
    previousFilter = SetUnhandledExceptionFilter(OnUnhandledException);
    filterInstalled = true;
    vectoredHandler = AddVectoredExceptionHandler(1, OnFirstChanceException);
    ULONG guarantee = kStackGuarantee;  // only ever raised: a larger one stays
    SetThreadStackGuarantee(&guarantee);
    const AbortHandler previous = std::signal(SIGABRT, OnAbortSignal);
    abortHandlerInstalled = previous != SIG_ERR;
    if (abortHandlerInstalled) previousAbortHandler = previous;
    return true;
}

// At the process's exit nothing is removed: the exit ends the handlers too.
void RemoveCrashHandlers()
{
    if (RtlDllShutdownInProgress()) return;
    if (filterInstalled) {
        const LPTOP_LEVEL_EXCEPTION_FILTER current = SetUnhandledExceptionFilter(previousFilter);
        if (current != OnUnhandledException) SetUnhandledExceptionFilter(current);
        filterInstalled = false;
    }
    if (vectoredHandler != nullptr) {
        RemoveVectoredExceptionHandler(vectoredHandler);
        vectoredHandler = nullptr;
    }
    if (abortHandlerInstalled) {
        const AbortHandler current = std::signal(SIGABRT, previousAbortHandler);
        if (current != OnAbortSignal) std::signal(SIGABRT, current);
        abortHandlerInstalled = false;
    }
}

CrashTime CrashTimeNow()
{
    constexpr unsigned long long kUnixEpochInFileTimeSeconds = 11644473600ULL;
    constexpr unsigned long long kTicksPerMillisecond = 10000ULL;
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const unsigned long long milliseconds =
        ((static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime) /
        kTicksPerMillisecond;
    CrashTime time;
    time.seconds = static_cast<std::time_t>(milliseconds / 1000 - kUnixEpochInFileTimeSeconds);
    time.milliseconds = static_cast<int>(milliseconds % 1000);
    return time;
}

// The file's append lock is tried once: a process that holds it is not waited
// for, and the line goes out without it.
void WriteCrashLine(const OutputFile& file, const char* line, std::size_t size)
{
    const CAppendLock lock(file.appendLock, CAppendLock::TryOnce());
    DWORD written = 0;
    WriteFile(reinterpret_cast<HANDLE>(file.handle), line, static_cast<DWORD>(size), &written,
              nullptr);
}

}  // namespace prelta::platform
