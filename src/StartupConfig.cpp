// Start-up: the trace level and trace file from RunInfo.ini beside the host
// executable, and the trace file's place in the user's application-data folder.
#include <string>
#include <utility>

#include "NumberText.h"
#include "PreltaTrace.h"
#include "StartupConfig.h"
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

prelta::StartupSettings prelta::ReadStartupSettings()
{
    const std::string runInfo = RunInfoPath();
    StartupSettings settings;
    settings.traceLevel =
        ParseDecimal(platform::ReadIniString(runInfo, kSection, "TraceLevel", kDefaultTraceLevel));
    settings.outFilePath =
        platform::ReadIniString(runInfo, kSection, "TracePath", kDefaultTracePath);

    // A name with folders is moved into the trace folder's Log folder, its own
    // folders dropped; a bare name stays relative to the current folder.
    const std::size_t nameStart = FileNameStart(settings.outFilePath);
    if (nameStart > 0) {
        std::string appData;
        settings.pathIsKnown = platform::AppDataFolder(appData);
        const char separator = platform::kPreferredSeparator;
        settings.outFilePath = appData + separator + "Corvane" + separator + "Tessivo" + separator +
                               "Log" + separator + settings.outFilePath.substr(nameStart);
    }
    return settings;
}

// Start-up under the object's lock, from settings found before: it only sets
// the members and opens the file, which waits for nothing that a plugin's
// DllMain may hold. When the settings could not be found, or memory ran out
// while the object was made, the object keeps the default level and no path,
// and stays silent: it is never half-started.
void CPreltaTrace::init(prelta::StartupSettings* found)
{
    if (IsSilent()) found = nullptr;
    const bool canOpen = found != nullptr && found->pathIsKnown;
    _traceLevel = found != nullptr ? found->traceLevel : prelta::ParseDecimal(kDefaultTraceLevel);
    if (found != nullptr) _outFilePath = std::move(found->outFilePath);
    if (!canOpen) Silence();
    OpenFileAndTrunc();  // sets the count; a silent object opens nothing
}
