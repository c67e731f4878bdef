#pragma once

// The shared library loaded and unloaded at run time, as a plugin host does,
// and what the process holds meanwhile. One implementation per platform
// (LoadedLibraryWin32.cpp, LoadedLibraryPosix.cpp).
#include <cstddef>
#include <string>

class CLoadedLibrary
{
public:
    // Loads the library at path; IsLoaded() says whether that worked.
    explicit CLoadedLibrary(const std::string& path);
    ~CLoadedLibrary();  // unloads it

    CLoadedLibrary(const CLoadedLibrary&) = delete;
    CLoadedLibrary& operator=(const CLoadedLibrary&) = delete;

    bool IsLoaded() const { return _module != nullptr; }
    // The exported function of that name, or null.
    void* Function(const char* name) const;

private:
    void* _module;
};

// The handles (Windows) or file descriptors (POSIX) the process holds.
std::size_t OpenHandles();
// The process's private memory in bytes (POSIX: 0, not measured).
std::size_t PrivateBytes();
