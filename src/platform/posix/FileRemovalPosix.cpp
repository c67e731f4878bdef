// Removing a trace file on POSIX systems.
#include <unistd.h>

#include <cerrno>

#include "platform/Platform.h"

namespace prelta::platform {

// POSIX removes a name even while a program holds the file open; the file
// itself goes when the last holder closes it.
bool RemoveFile(const std::string& path)
{
    return unlink(path.c_str()) == 0 || errno == ENOENT;
}

}  // namespace prelta::platform
