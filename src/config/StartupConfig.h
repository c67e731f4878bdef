#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace prelta {

// What start-up found of RunInfo.ini: nothing there, something that is not a
// file (a folder), a file over kMaxIniFileSize (IniText.h), or a file it read.
// Anything but a file it read gives the defaults.
enum class RunInfoFile { kMissing, kNotAFile, kTooLarge, kRead };

// What start-up finds before the object exists: the trace level, trace file,
// bound of the trace files and encoding that RunInfo.ini beside the host
// executable gives, with the file placed in the user's application-data folder.
struct StartupSettings {
    // TraceLevel.
    int traceLevel = 0;
    // TracePath, placed in the trace folder's Log folder when it names one.
    std::string outFilePath;
    // False when the path was built on an application-data folder that is
    // unknown: such a path is never opened.
    bool pathIsKnown = true;
    // TraceMaxFiles: the most trace files kept on disk, the oldest removed at
    // each new file; 0 when there is no bound.
    int traceMaxFiles = 0;
    // TraceEncoding: the host's bytes, or "UTF-8" for valid UTF-8 throughout.
    enum class Encoding { kHostBytes, kUtf8 };
    Encoding traceEncoding = Encoding::kHostBytes;
    // TraceKeepRuns: no trace file is ever emptied; each run and each process
    // starts at the next free number of the sequence.
    bool keepRuns = false;
    // TraceCrash: a crash of the host writes one last record that says why.
    bool crashRecord = false;
    // TraceReload: the level follows RunInfo.ini while the host runs, and a
    // silent file is tried again.
    bool reload = false;
    // TraceTime=ms: time stamps with milliseconds and the offset from UTC.
    bool timeWithMilliseconds = false;

    // What start-up read, as preltatrace-check shows it: RunInfo.ini's path
    // (empty when the executable's folder is unknown), what was there, and
    // each key's value as read, before it is interpreted, in the order of
    // kSettingKeys (SettingKeys.h).
    std::string runInfoPath;
    RunInfoFile runInfoFile = RunInfoFile::kMissing;
    std::uint64_t runInfoSize = 0;
    // When it was last written, as platform::PathFacts gives it, for
    // TraceReload to tell a later change.
    std::uint64_t runInfoModified = 0;
    std::vector<std::string> values;

    // The value of the key named so, as read; empty for a key not in the table.
    std::string ValueOf(const char* key) const;
};

// Reads RunInfo.ini beside this process's executable and builds the trace
// file's path; the defaults apply when the executable's folder is unknown.
// Touches no trace file.
StartupSettings ReadStartupSettings();

// The same for a host whose executable is in executableFolder.
StartupSettings ReadStartupSettings(const std::string& executableFolder);

}  // namespace prelta
