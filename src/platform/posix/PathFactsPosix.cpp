// What is at a path, on POSIX systems.
#include <sys/stat.h>

#include "platform/Platform.h"

namespace prelta::platform {

PathFacts LookAtPath(const std::string& path)
{
    PathFacts facts;
    struct stat info {
    };
    // stat follows symbolic links, so a link is described by its target; a dangling one fails here
    // and gets the default facts, like an empty path.
    if (path.empty() || stat(path.c_str(), &info) != 0) return facts;
    if (S_ISREG(info.st_mode)) {
        facts.kind = PathKind::kFile;
        facts.size = static_cast<std::uint64_t>(info.st_size);
        // Nanoseconds since the epoch: 2 s and 5 ns give 2000000005.
        facts.modified = static_cast<std::uint64_t>(info.st_mtim.tv_sec) * 1000000000u +
                         static_cast<std::uint64_t>(info.st_mtim.tv_nsec);
    } else {
        facts.kind = S_ISDIR(info.st_mode) ? PathKind::kFolder : PathKind::kOther;
    }
    return facts;
}

}  // namespace prelta::platform
