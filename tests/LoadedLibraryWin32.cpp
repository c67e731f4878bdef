// Loading the DLL, and the process's handles and private memory, on Windows.
// Wine gives 0 for GetProcessHandleCount and PrivateUsage: there the handles
// come from the system's handle list and the memory from a walk of the
// address space, which also work on Windows.
#include <windows.h>

#include <psapi.h>
#include <winternl.h>

#include <vector>

#include "LoadedLibrary.h"

namespace {

// SystemHandleInformation (16) of NtQuerySystemInformation.
struct HandleEntry {
    USHORT process;
    USHORT creatorBackTraceIndex;
    UCHAR objectType;
    UCHAR attributes;
    USHORT handle;
    PVOID object;
    ACCESS_MASK access;
};
// The system writes count entries one after another; entries[1] only names where they start, so
// the list is read inside a larger buffer and never copied as a HandleList.
struct HandleList {
    ULONG count;
    HandleEntry entries[1];
};
constexpr auto kSystemHandleInformation = static_cast<SYSTEM_INFORMATION_CLASS>(16);
constexpr NTSTATUS kInfoLengthMismatch = static_cast<NTSTATUS>(0xC0000004L);

std::size_t HandlesInSystemList()
{
    std::vector<char> buffer(1 << 20);
    for (;;) {
        ULONG length = 0;
        const NTSTATUS status = NtQuerySystemInformation(
            kSystemHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()), &length);
        // The list covers the handles of the whole system and can grow between calls, so the
        // buffer doubles from 1 MiB until one call fits.
        if (status == kInfoLengthMismatch) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (status != 0) return 0;
        break;
    }
    const auto* list = reinterpret_cast<const HandleList*>(buffer.data());
    // An entry has 16 bits for the process id, so this process's id is cut the same way before
    // comparing: 70000 becomes 4464.
    const auto self = static_cast<USHORT>(GetCurrentProcessId());
    std::size_t count = 0;
    for (ULONG i = 0; i < list->count; ++i) {
        if (list->entries[i].process == self) ++count;
    }
    return count;
}

std::size_t CommittedPrivateMemory()
{
    std::size_t total = 0;
    MEMORY_BASIC_INFORMATION region;
    const char* address = nullptr;
    // VirtualQuery returns 0 for an address above the user range, which ends the walk.
    while (VirtualQuery(address, &region, sizeof region) == sizeof region) {
        // Reserved or free ranges, mapped files and loaded images are left out, as they are not
        // private memory in use.
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) total += region.RegionSize;
        // The next query starts where this region ends, so no region is counted twice.
        address = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
    }
    return total;
}

}  // namespace

CLoadedLibrary::CLoadedLibrary(const std::string& path) : _module(LoadLibraryA(path.c_str())) {}

CLoadedLibrary::~CLoadedLibrary()
{
    if (_module != nullptr) FreeLibrary(static_cast<HMODULE>(_module));
}

void* CLoadedLibrary::Function(const char* name) const
{
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(_module), name));
}

std::size_t OpenHandles()
{
    DWORD count = 0;
    // A failed call and a count of 0 both lead to the system list.
    if (GetProcessHandleCount(GetCurrentProcess(), &count) && count > 0) return count;
    return HandlesInSystemList();
}

std::size_t PrivateBytes()
{
    PROCESS_MEMORY_COUNTERS_EX counters{};
    // The function takes the shorter structure; the size passed tells it that the extended one,
    // with PrivateUsage, is there to fill.
    if (GetProcessMemoryInfo(GetCurrentProcess(),
                             reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                             sizeof counters) &&
        counters.PrivateUsage > 0) {
        return counters.PrivateUsage;
    }
    return CommittedPrivateMemory();
}
