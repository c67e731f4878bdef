#pragma once

#include <cstdint>
#include <string>

namespace prelta {

// What start-up found of RunInfo.ini: nothing there, something that is not a
// file (a folder), a file over kMaxIniFileSize (IniText.h), or a file it read.
// Anything but a file it read gives the defaults.
enum class RunInfoFile { kMissing, kNotAFile, kTooLarge, kRead };

// What start-up finds before the object exists: the trace level and trace
// file that RunInfo.ini beside the host executable gives, with the file placed
// in the user's application-data folder.
struct StartupSettings {
    int traceLevel = 0;
    std::string outFilePath;
    // False when the path was built on an application-data folder that is
    // unknown: such a path is never opened.
    bool pathIsKnown = true;

    // What start-up read, as preltatrace-check shows it: RunInfo.ini's path
    // (empty when the executable's folder is unknown), what was there, and
    // each key's value as read, before it is interpreted.
    std::string runInfoPath;
    RunInfoFile runInfoFile = RunInfoFile::kMissing;
    std::uint64_t runInfoSize = 0;
    std::string traceLevelValue;
    std::string tracePathValue;
};

// Reads RunInfo.ini beside this process's executable and builds the trace
// file's path; the defaults apply when the executable's folder is unknown.
// Touches no trace file.
StartupSettings ReadStartupSettings();

// The same for a host whose executable is in executableFolder.
StartupSettings ReadStartupSettings(const std::string& executableFolder);

}  // namespace prelta
