#include "TraceFileName.h"

#include <string_view>

#include "NumberText.h"
#include "platform/Platform.h"

namespace prelta {

namespace {

// Which bytes separate path components, so that a scan looks at each byte
// once.
struct SeparatorSet {
    bool contains[256] = {};
    explicit SeparatorSet(const char* separators)
    {
        for (const char* separator = separators; *separator != '\0'; ++separator) {
            contains[static_cast<unsigned char>(*separator)] = true;
        }
    }
};

std::size_t AfterLastSeparator(const std::string& path, const SeparatorSet& separators)
{
    const char* const begin = path.data();
    for (const char* end = begin + path.size(); end != begin; --end) {
        if (separators.contains[static_cast<unsigned char>(end[-1])]) {
            return static_cast<std::size_t>(end - begin);
        }
    }
    return 0;
}

}  // namespace

std::size_t FileNameStart(const std::string& path)
{
    return platform::AfterLastPathSeparator(path.data(), path.size());
}

std::string NextTraceFilePath(const std::string& path)
{
    // The path is opened as it stands, so every separator the system takes
    // ends a folder here.
    static const SeparatorSet separators(platform::kOpenPathSeparators);
    const std::size_t nameStart = AfterLastSeparator(path, separators);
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
