#include "TraceFileName.h"

#include <string_view>

#include "NumberText.h"
#include "platform/Platform.h"

namespace prelta {
std::size_t FileNameStart(const std::string& path)
{
    const std::size_t separator = path.find_last_of(platform::kPathSeparators);
    return separator == std::string::npos ? 0 : separator + 1;
}

std::string NextTraceFilePath(const std::string& path)
{
    const std::size_t nameStart = FileNameStart(path);
    const std::size_t underscore = path.rfind('_');
    if (underscore == std::string::npos || underscore < nameStart) return path;
    const std::size_t dot = path.rfind('.');
    const std::size_t numberEnd = (dot == std::string::npos || dot < underscore) ? path.size() : dot;
    const std::string_view number =
        std::string_view(path).substr(underscore + 1, numberEnd - underscore - 1);
    return path.substr(0, underscore + 1) + FormatHex(ParseHex(number) + 1u) + ".txt";
}

}  // namespace prelta
