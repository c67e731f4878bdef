// Start-up: the trace level and trace file from RunInfo.ini beside the host
// executable, and the trace file's place in the user's application-data folder.
#include <string>

#include "IniText.h"
#include "NumberText.h"
#include "PreltaTrace.h"
#include "StartupConfig.h"
#include "TraceFile.h"
#include "TraceFileName.h"
#include "platform/Platform.h"

namespace platform = prelta::platform;
using prelta::RunInfoFile;
using prelta::StartupSettings;

namespace {

const char kSection[] = "TraceSet";
const char kDefaultTraceLevel[] = "3";
const char kDefaultTracePath[] = "Log\\trace_0.txt";

// What RunInfo.ini is to start-up, from what is at its path.
RunInfoFile StateOf(const platform::PathFacts& facts)
{
    switch (facts.kind) {
        case platform::PathKind::kNothing:
            return RunInfoFile::kMissing;
        case platform::PathKind::kFile:
            return facts.size > prelta::kMaxIniFileSize ? RunInfoFile::kTooLarge
                                                        : RunInfoFile::kRead;
        default:
            return RunInfoFile::kNotAFile;
    }
}

// The settings that the RunInfo.ini at runInfo gives; an empty path names no
// file, so that the lookup finds nothing and the defaults apply.
StartupSettings ReadFrom(const std::string& runInfo)
{
    StartupSettings settings;
    settings.runInfoPath = runInfo;
    const platform::PathFacts facts = platform::LookAtPath(runInfo);
    settings.runInfoFile = StateOf(facts);
    settings.runInfoSize = facts.size;
    settings.traceLevelValue =
        platform::ReadIniString(runInfo, kSection, "TraceLevel", kDefaultTraceLevel);
    settings.tracePathValue =
        platform::ReadIniString(runInfo, kSection, "TracePath", kDefaultTracePath);
    settings.traceLevel = prelta::ParseDecimal(settings.traceLevelValue);
    settings.outFilePath = settings.tracePathValue;

    // A name with folders is moved into the trace folder's Log folder, its own
    // folders dropped; a bare name stays relative to the current folder.
    const std::size_t nameStart = prelta::FileNameStart(settings.outFilePath);
    if (nameStart > 0) {
        const char separator = platform::kPreferredSeparator;
        const std::string logFolder =
            std::string(1, separator) + "Corvane" + separator + "Tessivo" + separator + "Log";
        std::string appData;
        settings.pathIsKnown = platform::AppDataFolder(appData, logFolder.size());
        settings.outFilePath =
            appData + logFolder + separator + settings.outFilePath.substr(nameStart);
    }
    return settings;
}

}  // namespace

prelta::StartupSettings prelta::ReadStartupSettings(const std::string& executableFolder)
{
    return ReadFrom(executableFolder + platform::kPreferredSeparator + "RunInfo.ini");
}

prelta::StartupSettings prelta::ReadStartupSettings()
{
    std::string folder;
    if (!platform::ExecutableFolder(folder)) return ReadFrom(std::string());
    return ReadStartupSettings(folder);
}

// Start-up under the object's lock, from settings found before: it only sets
// the members and opens the file, which waits for nothing that a plugin's
// DllMain may hold. When the settings could not be found (memory ran out
// while reading or building the path), or the object could not make its lock
// or its line buffer, the object keeps the default level and no path, and
// stays silent: it is never half-started.
void CPreltaTrace::init(prelta::StartupSettings* found)
{
    if (!IsSilent() && found != nullptr) {
        _traceLevel = found->traceLevel;
        _outFilePath.swap(found->outFilePath);
        if (!found->pathIsKnown) Silence();
        OpenFileAndTrunc();
        return;
    }
    _traceLevel = prelta::ParseDecimal(kDefaultTraceLevel);
    _outFilePath.clear();
    Silence();
    OpenFileAndTrunc();  // sets the count; a silent object opens nothing
}
