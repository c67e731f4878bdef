// The per-file lock around the trace files' writes on Windows.
#include "platform/win32/AppendLockWin32.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <new>

#include "platform/win32/AppendLockWordWin32.h"
#include "platform/win32/WidePathWin32.h"

namespace prelta::platform {

using namespace appendlock;

namespace {

// The session's table of lock words: one mapping for every trace file,
// opened at the first file and kept until the DLL is unloaded. Each word has
// a cache line of its own, so processes writing different files do not slow
// each other down through a shared line.
const wchar_t kTableName[] = L"Local\\PreltaTrace.AppendLocks";
static_assert(sizeof(Word) <= kAppendLockSlotBytes, "a word fits its slot");

struct LockTable {
    HANDLE mapping;
    unsigned char* slots;
};

// Set once by the first open that makes it; read without a lock by every
// later open.
std::atomic<LockTable*> lockTable{nullptr};

// 64-bit FNV-1a over the UTF-16 units.
std::uint64_t PathHash(const std::wstring& path)
{
    std::uint64_t hash = 14695981039346656037ULL;
    for (const wchar_t unit : path) {
        hash ^= static_cast<std::uint16_t>(unit);
        hash *= 1099511628211ULL;
    }
    return hash;
}

// The path in upper case as the file system compares names: without regard
// to case, by the invariant table.
std::wstring UpperCase(const std::wstring& path)
{
    std::wstring upper(path);
    const int size = static_cast<int>(path.size());
    if (size > 0 && LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, path.c_str(), size, &upper[0],
                                 size) != size) {
        upper = path;
    }
    return upper;
}

LockTable* MakeLockTable()
{
    const HANDLE mapping =
        CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                           static_cast<DWORD>(kAppendLockTableBytes), kTableName);
    if (mapping == nullptr) return nullptr;
    void* view = MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, kAppendLockTableBytes);
    auto* table = view != nullptr ? new (std::nothrow) LockTable{mapping, nullptr} : nullptr;
    if (table == nullptr) {
        if (view != nullptr) UnmapViewOfFile(view);
        CloseHandle(mapping);
        return nullptr;
    }
    table->slots = static_cast<unsigned char*>(view);
    return table;
}

void FreeLockTable(LockTable* table)
{
    UnmapViewOfFile(table->slots);
    CloseHandle(table->mapping);
    delete table;
}

// The table, made at the first call; null when the system cannot make it. Of
// two threads that make it at once, one keeps its own and the other frees its
// copy.
LockTable* SessionLockTable()
{
    LockTable* table = lockTable.load(std::memory_order_acquire);
    if (table != nullptr) return table;
    LockTable* made = MakeLockTable();
    if (made == nullptr) return nullptr;
    if (lockTable.compare_exchange_strong(table, made, std::memory_order_acq_rel)) return made;
    FreeLockTable(made);
    return table;
}

// Whether the process that holds word has ended: it can no longer be opened,
// or its handle is signalled.
bool HolderEnded(std::uint64_t word)
{
    const DWORD holder = static_cast<DWORD>(word >> 32);
    const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, holder);
    if (process == nullptr) return GetLastError() == ERROR_INVALID_PARAMETER;
    const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}

Word* WordOf(std::intptr_t lock)
{
    return reinterpret_cast<Word*>(lock);
}

}  // namespace

const wchar_t* AppendLockTableName()
{
    return kTableName;
}

std::size_t AppendLockSlot(const std::wstring& fullPath)
{
    const std::uint64_t hash = PathHash(UpperCase(fullPath));
    return static_cast<std::size_t>((hash ^ (hash >> 32)) % kAppendLockSlots);
}

// The lock is the word at the path's slot; nothing is made per file, so a
// switch to the next file costs no system object (under Wine a named mapping
// takes as long as the open of the file itself).
std::intptr_t OpenAppendLock(const std::wstring& path)
{
    LockTable* const table = SessionLockTable();
    if (table == nullptr) return 0;
    std::wstring full = FullPath(path);
    if (full.empty()) full = path;
    unsigned char* const slot = table->slots + AppendLockSlot(full) * kAppendLockSlotBytes;
    return reinterpret_cast<std::intptr_t>(slot);
}

void ReleaseAppendLocksAtUnload()
{
    LockTable* const table = lockTable.exchange(nullptr, std::memory_order_acq_rel);
    if (table != nullptr) FreeLockTable(table);
}

namespace {

// The steps of the wait as the system takes them.
struct SystemSteps {
    static ULONGLONG Now() { return GetTickCount64(); }
    static void Pause(bool sleeping)
    {
        if (sleeping) {
            Sleep(1);
        } else {
            YieldProcessor();
        }
    }
    static bool HolderEnded(std::uint64_t word) { return platform::HolderEnded(word); }
    static DWORD Process() { return GetCurrentProcessId(); }
};

}  // namespace

CAppendLock::CAppendLock(std::intptr_t lock) : _word(WordOf(lock)), _held(0)
{
    if (_word == nullptr) return;
    SystemSteps steps;
    _held = WaitAndTake(*static_cast<Word*>(_word), steps, kLongestAppendWait);
}

CAppendLock::CAppendLock(std::intptr_t lock, TryOnce) : _word(WordOf(lock)), _held(0)
{
    if (_word == nullptr) return;
    Word& word = *static_cast<Word*>(_word);
    std::uint64_t seen = word.load(std::memory_order_relaxed);
    if (IsFree(seen) || HolderEnded(seen)) Take(word, seen, GetCurrentProcessId(), _held);
}

// A lock taken over meanwhile stays with its new holder.
CAppendLock::~CAppendLock()
{
    if (_held == 0) return;
    std::uint64_t expected = _held;
    static_cast<Word*>(_word)->compare_exchange_strong(
        expected, Freed(_held), std::memory_order_release, std::memory_order_relaxed);
}

}  // namespace prelta::platform
