// The threading calls that the GCC runtime linked into the DLL and the check
// tool makes, on Win32 itself: libgcc's emulated thread-local storage, which
// every thrown and caught exception goes through, takes a once flag, a
// thread-specific key and a mutex, and libstdc++'s pool for exceptions thrown
// when memory runs out takes a mutex. A MinGW-w64 toolchain of the POSIX
// thread model resolves these names from its threading library (winpthreads),
// which would bring that library's own threads, events and licence into the
// DLL; defined here, the linker never reaches for it. Only the library's
// executables link this file, never a program that starts std::threads.
#include <windows.h>

#include <cerrno>
#include <cstdint>

#include "platform/win32/ThreadRuntimeWin32.h"

namespace {

// The runtime's types as its headers (winpthreads' pthread.h) lay them out.
using OnceFlag = long;            // pthread_once_t, 0 until run
using Key = unsigned;             // pthread_key_t
using MutexWord = std::intptr_t;  // pthread_mutex_t
using KeyDestructor = void (*)(void*);

// The static initialisers of a pthread_mutex_t (plain, error-checking,
// recursive): a mutex that was never locked.
bool IsStaticInitialiser(MutexWord word)
{
    return word == -1 || word == -2 || word == -3;
}

static_assert(sizeof(SRWLOCK) == sizeof(MutexWord), "the mutex word holds an SRW lock");

// The word itself is the SRW lock, free at 0; a word still holding a static
// initialiser is made free first. No valid lock state is -1, -2 or -3: those
// would point into the top page of the address space.
SRWLOCK* LockOf(MutexWord* mutex)
{
    MutexWord word = __atomic_load_n(mutex, __ATOMIC_ACQUIRE);
    if (IsStaticInitialiser(word)) {
        __atomic_compare_exchange_n(mutex, &word, 0, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE);
    }
    return reinterpret_cast<SRWLOCK*>(mutex);
}

constexpr OnceFlag kOnceRunning = 1;
constexpr OnceFlag kOnceDone = 2;

// The keys live in fiber-local storage, whose callback Windows calls when a
// thread ends (and when the index is freed), as a key's destructor is called.
// The callback gets only the value, so each key slot has a callback of its own.
constexpr Key kKeySlots = 4;
DWORD keyIndex[kKeySlots];
KeyDestructor keyDestructor[kKeySlots];
long keysUsed = 0;

template <Key slot>
void NTAPI CallKeyDestructor(void* value)
{
    if (value != nullptr && keyDestructor[slot] != nullptr) keyDestructor[slot](value);
}

const PFLS_CALLBACK_FUNCTION kKeyCallbacks[kKeySlots] = {
    CallKeyDestructor<0>, CallKeyDestructor<1>, CallKeyDestructor<2>, CallKeyDestructor<3>};

bool IsKey(Key key)
{
    return key < static_cast<Key>(__atomic_load_n(&keysUsed, __ATOMIC_ACQUIRE));
}

}  // namespace

extern "C" {

int pthread_once(OnceFlag* once, void (*init)(void));
int pthread_key_create(Key* key, KeyDestructor destructor);
void* pthread_getspecific(Key key);
int pthread_setspecific(Key key, const void* value);
int pthread_mutex_init(MutexWord* mutex, const void* attributes);
int pthread_mutex_destroy(MutexWord* mutex);
int pthread_mutex_lock(MutexWord* mutex);
int pthread_mutex_unlock(MutexWord* mutex);

int pthread_once(OnceFlag* once, void (*init)(void))
{
    OnceFlag state = __atomic_load_n(once, __ATOMIC_ACQUIRE);
    if (state == kOnceDone) return 0;
    OnceFlag expected = 0;
    if (__atomic_compare_exchange_n(once, &expected, kOnceRunning, false, __ATOMIC_ACQ_REL,
                                    __ATOMIC_ACQUIRE)) {
        init();
        __atomic_store_n(once, kOnceDone, __ATOMIC_RELEASE);
        return 0;
    }
    while (__atomic_load_n(once, __ATOMIC_ACQUIRE) != kOnceDone) Sleep(0);
    return 0;
}

int pthread_key_create(Key* key, KeyDestructor destructor)
{
    const long slot = __atomic_load_n(&keysUsed, __ATOMIC_ACQUIRE);
    if (slot >= static_cast<long>(kKeySlots)) return EAGAIN;
    // Keys are made under the runtime's once flags, one at a time.
    const DWORD index = FlsAlloc(kKeyCallbacks[slot]);
    if (index == FLS_OUT_OF_INDEXES) return EAGAIN;
    keyIndex[slot] = index;
    keyDestructor[slot] = destructor;
    __atomic_store_n(&keysUsed, slot + 1, __ATOMIC_RELEASE);
    *key = static_cast<Key>(slot);
    return 0;
}

void* pthread_getspecific(Key key)
{
    return IsKey(key) ? FlsGetValue(keyIndex[key]) : nullptr;
}

int pthread_setspecific(Key key, const void* value)
{
    if (!IsKey(key)) return EINVAL;
    return FlsSetValue(keyIndex[key], const_cast<void*>(value)) ? 0 : ENOMEM;
}

int pthread_mutex_init(MutexWord* mutex, const void* /*attributes*/)
{
    *mutex = 0;
    return 0;
}

int pthread_mutex_destroy(MutexWord* /*mutex*/)
{
    return 0;
}

int pthread_mutex_lock(MutexWord* mutex)
{
    AcquireSRWLockExclusive(LockOf(mutex));
    return 0;
}

int pthread_mutex_unlock(MutexWord* mutex)
{
    ReleaseSRWLockExclusive(LockOf(mutex));
    return 0;
}

}  // extern "C"

#if defined(__GLIBCXX__)
// libstdc++'s release of its emergency exception pool, which it makes for
// memory checkers and does not declare.
namespace __gnu_cxx {
void __freeres();
}
#endif

namespace prelta::platform {

// Freeing an index calls its callback for the value of every thread, so the
// runtime's thread-local blocks go with the keys, and no callback is left
// pointing into an unloaded DLL.
void ReleaseRuntimeAtUnload()
{
#if defined(__GLIBCXX__)
    __gnu_cxx::__freeres();
#endif
    const long used = __atomic_exchange_n(&keysUsed, 0, __ATOMIC_ACQ_REL);
    for (long slot = 0; slot < used; ++slot) FlsFree(keyIndex[slot]);
}

}  // namespace prelta::platform
