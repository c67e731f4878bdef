#pragma once

#include <string>

namespace prelta {

// What start-up finds before the object exists: the trace level, trace file,
// bound of the trace files and encoding that RunInfo.ini beside the host
// executable gives, with the file placed in the user's application-data folder.
struct StartupSettings {
    int traceLevel = 0;
    std::string outFilePath;
    // False when the path was built on an application-data folder that is
    // unknown: such a path is never opened.
    bool pathIsKnown = true;
    // TraceMaxFiles: the most trace files of the run kept on disk, the oldest
    // removed at each new file; 0 when there is no bound.
    int traceMaxFiles = 0;
    // TraceEncoding: the host's bytes, or "UTF-8" for valid UTF-8 throughout.
    enum class Encoding { kHostBytes, kUtf8 };
    Encoding traceEncoding = Encoding::kHostBytes;
};

// Reads RunInfo.ini and builds the trace file's path. Touches no trace file.
StartupSettings ReadStartupSettings();

}  // namespace prelta
