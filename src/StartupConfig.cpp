// Start-up: the trace level and trace file from RunInfo.ini beside the host
// executable, and the trace file's place in the user's application-data folder.
#include <string>

#include "NumberText.h"
#include "PreltaTrace.h"
#include "TraceFile.h"
#include "TraceFileName.h"
#include "platform/Platform.h"

namespace platform = prelta::platform;

namespace {

const char kSection[] = "TraceSet";
const char kDefaultTraceLevel[] = "3";
const char kDefaultTracePath[] = "Log\\trace_0.txt";

// RunInfo.ini beside the host executable; empty when that folder is unknown,
// so that the lookup finds nothing and the defaults apply.
std::string RunInfoPath()
{
    std::string folder;
    if (!platform::ExecutableFolder(folder)) return std::string();
    return folder + platform::kPreferredSeparator + "RunInfo.ini";
}

}  // namespace

void CPreltaTrace::init()
{
    const std::string runInfo = RunInfoPath();
    _traceLevel = prelta::ParseDecimal(
        platform::ReadIniString(runInfo, kSection, "TraceLevel", kDefaultTraceLevel));
    _outFilePath = platform::ReadIniString(runInfo, kSection, "TracePath", kDefaultTracePath);

    // A name with folders is moved into the trace folder's Log folder, its own
    // folders dropped; a bare name stays relative to the current folder.
    const std::size_t nameStart = prelta::FileNameStart(_outFilePath);
    if (nameStart > 0) {
        std::string appData;
        const bool haveAppData = platform::AppDataFolder(appData);
        const char separator = platform::kPreferredSeparator;
        _outFilePath = appData + separator + "Corvane" + separator + "Tessivo" + separator + "Log" +
                       separator + _outFilePath.substr(nameStart);
        // Never open a path built on an unknown folder: stay silent instead.
        if (!haveAppData) _outFile->Silence();
    }
    OpenFileAndTrunc();
}
