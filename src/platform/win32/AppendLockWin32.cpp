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

const wchar_t kNamePrefix[] = L"Local\\PreltaTrace.AppendLock.";

// 64-bit FNV-1a over the UTF-16 units: a name of fixed length whatever the
// path's, as kernel object names may not hold a backslash.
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

// The shared memory of one file's lock: its mapping and the word in it.
struct SharedWord {
    HANDLE mapping;
    Word* word;
};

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
    return lock != 0 ? reinterpret_cast<SharedWord*>(lock)->word : nullptr;
}

}  // namespace

std::wstring AppendLockName(const std::wstring& fullPath)
{
    static const wchar_t kHex[] = L"0123456789ABCDEF";
    std::uint64_t hash = PathHash(UpperCase(fullPath));
    std::wstring name(kNamePrefix);
    wchar_t digits[16];
    for (int i = 15; i >= 0; --i, hash >>= 4) digits[i] = kHex[hash & 0xF];
    name.append(digits, 16);
    return name;
}

std::intptr_t OpenAppendLock(const std::wstring& path)
{
    std::wstring full = FullPath(path);
    if (full.empty()) full = path;
    auto* shared = new (std::nothrow) SharedWord{nullptr, nullptr};
    if (shared == nullptr) return 0;
    shared->mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                         sizeof(Word), AppendLockName(full).c_str());
    if (shared->mapping != nullptr) {
        shared->word =
            static_cast<Word*>(MapViewOfFile(shared->mapping, FILE_MAP_WRITE, 0, 0, sizeof(Word)));
    }
    if (shared->word == nullptr) {
        if (shared->mapping != nullptr) CloseHandle(shared->mapping);
        delete shared;
        return 0;
    }
    return reinterpret_cast<std::intptr_t>(shared);
}

void CloseAppendLock(std::intptr_t lock)
{
    if (lock == 0) return;
    auto* shared = reinterpret_cast<SharedWord*>(lock);
    UnmapViewOfFile(shared->word);
    CloseHandle(shared->mapping);
    delete shared;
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
