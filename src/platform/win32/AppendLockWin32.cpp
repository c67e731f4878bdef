// The session's lock around the trace files' writes on Windows.
#include "platform/win32/AppendLockWin32.h"

#include <windows.h>

namespace prelta::platform {

const wchar_t kAppendLockName[] = L"Local\\PreltaTrace.AppendLock";

namespace {

using Word = std::atomic<std::uint64_t>;
static_assert(Word::is_always_lock_free, "the word is shared between processes");

constexpr ULONGLONG kTakeOverAfterMilliseconds = 1000;
constexpr int kSpinsBeforeYielding = 100;

// The word: the holder's process id in the high half, 0 when free; in the
// low half the number of takes, so that a waiter tells one long hold from
// many short ones by the same process.
std::uint64_t HeldBy(DWORD process, std::uint64_t previous)
{
    return (std::uint64_t{process} << 32) | static_cast<std::uint32_t>(previous + 1);
}

bool IsFree(std::uint64_t word)
{
    return (word >> 32) == 0;
}

std::uint64_t Freed(std::uint64_t word)
{
    return static_cast<std::uint32_t>(word);
}

// The session's shared word, zero (free) when the system makes it. Mapped at
// the first trace file's open and kept until the library is unloaded.
class SharedWord
{
public:
    SharedWord()
        : _mapping(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                      sizeof(Word), kAppendLockName)),
          _view(_mapping != nullptr ? MapViewOfFile(_mapping, FILE_MAP_WRITE, 0, 0, sizeof(Word))
                                    : nullptr)
    {
    }
    ~SharedWord()
    {
        if (_view != nullptr) UnmapViewOfFile(_view);
        if (_mapping != nullptr) CloseHandle(_mapping);
    }
    SharedWord(const SharedWord&) = delete;
    SharedWord& operator=(const SharedWord&) = delete;

    Word* Get() const { return static_cast<Word*>(_view); }

private:
    HANDLE _mapping;
    void* _view;
};

Word* SessionWord()
{
    static const SharedWord word;
    return word.Get();
}

void Pause(int attempt)
{
    if (attempt < kSpinsBeforeYielding) {
        YieldProcessor();
    } else {
        SwitchToThread();
    }
}

}  // namespace

CAppendLock::CAppendLock() : _word(SessionWord())
{
    if (_word == nullptr) return;
    const DWORD self = GetCurrentProcessId();
    std::uint64_t seen = _word->load(std::memory_order_relaxed);
    ULONGLONG seenSince = 0;  // when the current holder was first seen holding
    for (int attempt = 0;; ++attempt) {
        const bool overdue =
            seenSince != 0 && GetTickCount64() - seenSince > kTakeOverAfterMilliseconds;
        if (IsFree(seen) || overdue) {
            const std::uint64_t mine = HeldBy(self, seen);
            if (_word->compare_exchange_weak(seen, mine, std::memory_order_acquire,
                                             std::memory_order_relaxed)) {
                _held = mine;
                return;
            }
            seenSince = 0;
            continue;
        }
        Pause(attempt);
        const std::uint64_t now = _word->load(std::memory_order_relaxed);
        if (now != seen || seenSince == 0) {
            seen = now;
            seenSince = attempt >= kSpinsBeforeYielding ? GetTickCount64() : 0;
        }
    }
}

CAppendLock::CAppendLock(TryOnce) : _word(SessionWord())
{
    if (_word == nullptr) return;
    std::uint64_t seen = _word->load(std::memory_order_relaxed);
    if (!IsFree(seen)) return;
    const std::uint64_t mine = HeldBy(GetCurrentProcessId(), seen);
    if (_word->compare_exchange_strong(seen, mine, std::memory_order_acquire,
                                       std::memory_order_relaxed)) {
        _held = mine;
    }
}

// A lock taken over meanwhile stays with its new holder.
CAppendLock::~CAppendLock()
{
    if (_held == 0) return;
    std::uint64_t expected = _held;
    _word->compare_exchange_strong(expected, Freed(_held), std::memory_order_release,
                                   std::memory_order_relaxed);
}

}  // namespace prelta::platform
