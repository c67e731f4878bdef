// Loading the shared library, and the process's open descriptors, on POSIX.
#include <dlfcn.h>

#include <filesystem>

#include "LoadedLibrary.h"

// RTLD_NOW resolves the library's undefined functions here, so a missing one fails the load rather
// than a later call.
CLoadedLibrary::CLoadedLibrary(const std::string& path)
    : _module(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
{
}

CLoadedLibrary::~CLoadedLibrary()
{
    if (_module != nullptr) dlclose(_module);
}

void* CLoadedLibrary::Function(const char* name) const
{
    return dlsym(_module, name);
}

std::size_t OpenHandles()
{
    std::size_t count = 0;
    // The iterator's own descriptor is in the listing too and adds one to the count.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++count;
    }
    return count;
}

std::size_t PrivateBytes()
{
    return 0;
}
