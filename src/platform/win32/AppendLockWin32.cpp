// The per-file lock around the trace files' writes on Windows.
#include "platform/win32/AppendLockWin32.h"

#include <windows.h>

#include <cstdint>

#include "platform/win32/WidePathWin32.h"

namespace prelta::platform {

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

HANDLE AsHandle(std::intptr_t lock)
{
    return reinterpret_cast<HANDLE>(lock);
}

// Whether a wait's result gives this thread the mutex: signalled, or
// abandoned by a holder that died.
bool Acquired(DWORD result)
{
    return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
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
    const HANDLE mutex = CreateMutexW(nullptr, FALSE, AppendLockName(full).c_str());
    return reinterpret_cast<std::intptr_t>(mutex);
}

void CloseAppendLock(std::intptr_t lock)
{
    if (lock != 0) CloseHandle(AsHandle(lock));
}

CAppendLock::CAppendLock(std::intptr_t lock)
    : _lock(lock),
      _held(lock != 0 && Acquired(WaitForSingleObject(AsHandle(lock), kLongestAppendWait)))
{
}

CAppendLock::CAppendLock(std::intptr_t lock, TryOnce)
    : _lock(lock), _held(lock != 0 && Acquired(WaitForSingleObject(AsHandle(lock), 0)))
{
}

CAppendLock::~CAppendLock()
{
    if (_held) ReleaseMutex(AsHandle(_lock));
}

}  // namespace prelta::platform
