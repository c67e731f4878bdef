#pragma once

#include <string>

namespace prelta {

// What start-up finds before the object exists: the trace level and trace
// file that RunInfo.ini beside the host executable gives, with the file placed
// in the user's application-data folder.
struct StartupSettings {
    int traceLevel = 0;
    std::string outFilePath;
    // False when the path was built on an application-data folder that is
    // unknown: such a path is never opened.
    bool pathIsKnown = true;
};

// Reads RunInfo.ini and builds the trace file's path. Touches no trace file.
StartupSettings ReadStartupSettings();

}  // namespace prelta
