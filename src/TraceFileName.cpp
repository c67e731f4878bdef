#include "TraceFileName.h"

#include <string_view>

#include "NumberText.h"
#include "platform/Platform.h"

namespace prelta {

std::size_t FileNameStart(const std::string& path)
{
    // One backward scan per separator, each over what follows the last
    // separator found so far. Every record needs this, and find_last_of would
    // look each character up in the separator set by a call of its own.
    std::size_t start = 0;
    for (const char* separator = platform::kPathSeparators; *separator != '\0'; ++separator) {
        const std::size_t found = std::string_view(path).substr(start).rfind(*separator);
        if (found != std::string_view::npos) start += found + 1;
    }
    return start;
}

std::string NextTraceFilePath(const std::string& path)
{
    const std::size_t nameStart = FileNameStart(path);
    const std::size_t underscore = path.rfind('_');
    if (underscore == std::string::npos || underscore < nameStart) return path;
    const std::size_t dot = path.rfind('.');
    const std::size_t numberEnd =
        (dot == std::string::npos || dot < underscore) ? path.size() : dot;
    const std::string_view number =
        std::string_view(path).substr(underscore + 1, numberEnd - underscore - 1);
    return path.substr(0, underscore + 1) + FormatHex(ParseHex(number) + 1u) + ".txt";
}

}  // namespace prelta
