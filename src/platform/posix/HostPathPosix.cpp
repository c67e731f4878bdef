// Paths that hosts name in UTF-16, on POSIX systems: held as UTF-8.
#include "platform/Platform.h"

namespace prelta::platform {

std::string PathOfUtf16(Utf16View path)
{
    std::string utf8;
    AppendUtf8OfUtf16(path, utf8);
    return utf8;
}

Utf16String Utf16OfPath(const std::string& path)
{
    Utf16String utf16;
    AppendUtf16OfUtf8(path, utf16);
    return utf16;
}

std::string NarrowOfPath(const std::string& path)
{
    return path;
}

}  // namespace prelta::platform
