/*
 * Counts a trace file's name up by text work alone, without looking at the disk; CreateFirstFree
 * calls it repeatedly and gives up when the path comes back unchanged.
 */
#include "file/TraceFileName.h"

#include <string_view>

#include "platform/Platform.h"
#include "text/NumberText.h"

namespace prelta {

std::size_t FileNameStart(std::string_view path)
{
    return platform::AfterLastPathSeparator(path.data(), path.size());
}

std::string NextTraceFilePath(const std::string& path)
{
    // The path is opened as it stands, so every separator the system takes
    // ends a folder here.
    const std::size_t lastSeparator = path.find_last_of(platform::kOpenPathSeparators);
    const std::size_t nameStart = lastSeparator == std::string::npos ? 0 : lastSeparator + 1;
    const std::size_t underscore = path.rfind('_');
    // In logs_1/trace.txt the last "_" belongs to the folder, so the path is returned as it is.
    if (underscore == std::string::npos || underscore < nameStart) return path;
    const std::size_t dot = path.rfind('.');
    // A dot before the "_" ends no number: run.v_F is read to its end and gives run.v_10.txt.
    const std::size_t numberEnd =
        (dot == std::string::npos || dot < underscore) ? path.size() : dot;
    const std::string_view number =
        std::string_view(path).substr(underscore + 1, numberEnd - underscore - 1);
    return path.substr(0, underscore + 1) + FormatHex(ParseHex(number) + 1u) + ".txt";
}

}  // namespace prelta
