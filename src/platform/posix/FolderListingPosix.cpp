// Listing a folder on POSIX systems.
#include <dirent.h>

#include <cstring>

#include "platform/Platform.h"

namespace prelta::platform {

namespace {

// Closes the listing however the caller leaves, a std::bad_alloc included.
class FolderStream
{
public:
    // A failed opendir leaves null here, which the caller has to check through Get().
    explicit FolderStream(const char* folder) : _stream(opendir(folder)) {}
    ~FolderStream()
    {
        if (_stream != nullptr) closedir(_stream);
    }
    // A copy would close the same stream twice.
    FolderStream(const FolderStream&) = delete;
    FolderStream& operator=(const FolderStream&) = delete;

    DIR* Get() const { return _stream; }

private:
    DIR* _stream;
};

// Compares whole names, so ".hidden" is not a dot entry.
bool IsDotEntry(const char* name)
{
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

}  // namespace

// Appends to names in readdir's order, unsorted, keeping what the caller already had there.
bool ListFolder(const std::string& folder, std::vector<std::string>& names)
{
    // opendir fails on an empty path, so empty stands for the current folder.
    const FolderStream stream(folder.empty() ? "." : folder.c_str());
    if (stream.Get() == nullptr) return false;
    while (const dirent* entry = readdir(stream.Get())) {
        // Copied at once, as the next readdir may overwrite the entry.
        if (!IsDotEntry(entry->d_name)) names.emplace_back(entry->d_name);
    }
    return true;
}

}  // namespace prelta::platform
