// What is at a path, on Windows.
#include <windows.h>

#include "platform/Platform.h"

namespace prelta::platform {

PathFacts LookAtPath(const std::string& path)
{
    // Returned as it stands when the path is empty or the lookup fails.
    PathFacts facts;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (path.empty() || !GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) {
        return facts;
    }
    // Tested before the device bit, so an entry with both is a folder; only the file branch sets
    // size and modified.
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        facts.kind = PathKind::kFolder;
    } else if ((data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) != 0) {
        facts.kind = PathKind::kOther;
    } else {
        facts.kind = PathKind::kFile;
        facts.size = (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
        // Ticks of 100 nanoseconds since 1601, not Unix seconds.
        facts.modified = (std::uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) |
                         data.ftLastWriteTime.dwLowDateTime;
    }
    return facts;
}

}  // namespace prelta::platform
