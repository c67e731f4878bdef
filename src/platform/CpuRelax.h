#pragma once

namespace prelta::platform {

// Tells the processor that this thread is waiting in a loop, so that it
// spends less power and leaves more to the other thread of its core.
inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
    __asm__ __volatile__("yield");
#endif
}

}  // namespace prelta::platform
