// Start-up: the trace level, trace file, bound of the trace files and encoding
// from RunInfo.ini beside the host executable, and the trace file's place in
// the user's application-data folder.
#include <memory>
#include <string>

#include "IniText.h"
#include "NoThrow.h"
#include "NumberText.h"
#include "PreltaTrace.h"
#include "RecordLine.h"
#include "StartupConfig.h"
#include "TraceFile.h"
#include "TraceFileBound.h"
#include "TraceFileName.h"
#include "platform/Platform.h"

namespace platform = prelta::platform;
using prelta::RunInfoFile;
using prelta::StartupSettings;

namespace {

const char kSection[] = "TraceSet";
const char kDefaultTraceLevel[] = "3";
const char kDefaultTracePath[] = "Log\\trace_0.txt";
const char kUtf8Encoding[] = "UTF-8";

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

// A decimal number of at least 1, read as TraceLevel is; 0 (no bound) for
// anything else.
int MaxFilesOf(const std::string& value)
{
    const int maxFiles = prelta::ParseDecimal(value);
    return maxFiles >= 1 ? maxFiles : 0;
}

prelta::StartupSettings::Encoding EncodingOf(const std::string& value)
{
    using Encoding = prelta::StartupSettings::Encoding;
    return prelta::EqualsIgnoringCase(value, kUtf8Encoding) ? Encoding::kUtf8
                                                            : Encoding::kHostBytes;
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
    settings.traceMaxFilesValue = platform::ReadIniString(runInfo, kSection, "TraceMaxFiles", "");
    settings.traceEncodingValue = platform::ReadIniString(runInfo, kSection, "TraceEncoding", "");
    settings.traceLevel = prelta::ParseDecimal(settings.traceLevelValue);
    settings.outFilePath = settings.tracePathValue;
    settings.traceMaxFiles = MaxFilesOf(settings.traceMaxFilesValue);
    settings.traceEncoding = EncodingOf(settings.traceEncodingValue);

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

// With TraceMaxFiles, the bound of the run's files, its first file noted;
// false when memory ran out while it was made.
bool MakeFileBound(const StartupSettings& settings, std::unique_ptr<prelta::CTraceFileBound>& bound)
{
    if (settings.traceMaxFiles == 0) return true;
    return prelta::RunsWithoutThrowing([&] {
        bound.reset(new prelta::CTraceFileBound(settings.traceMaxFiles, settings.outFilePath));
    });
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
// the members, makes the bound of the trace files and opens the file, which
// waits for nothing that a plugin's DllMain may hold. When the settings could
// not be found (memory ran out while reading or building the path), or the
// object could not make its lock, its line buffer or the bound, the object
// keeps the default level and no path, and stays silent: it is never
// half-started.
void CPreltaTrace::init(prelta::StartupSettings* found)
{
    if (!IsSilent() && found != nullptr && MakeFileBound(*found, _fileBound)) {
        _traceLevel = found->traceLevel;
        _outFilePath.swap(found->outFilePath);
        if (found->traceEncoding == prelta::StartupSettings::Encoding::kUtf8) {
            _recordLine->UseUtf8();
        }
        if (!found->pathIsKnown) Silence();
        OpenFileAndTrunc();
        return;
    }
    _traceLevel = prelta::ParseDecimal(kDefaultTraceLevel);
    _outFilePath.clear();
    _fileBound.reset();
    Silence();
    OpenFileAndTrunc();  // sets the count; a silent object opens nothing
}
