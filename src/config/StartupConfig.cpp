// Start-up: the keys of RunInfo.ini beside the host executable (the table of
// config/SettingKeys.cpp), the trace file's place in the user's
// application-data folder, and CPreltaTrace::init, the part of the class that starts the object.
#include <memory>
#include <string>
#include <vector>

#include "PreltaTrace.h"
#include "config/IniText.h"
#include "config/LevelReload.h"
#include "config/SettingKeys.h"
#include "config/StartupConfig.h"
#include "file/TraceFile.h"
#include "file/TraceFileBound.h"
#include "file/TraceFileName.h"
#include "file/TraceFileSequence.h"
#include "object/NoThrow.h"
#include "platform/Platform.h"
#include "record/RecordLine.h"
#include "text/NumberText.h"

namespace platform = prelta::platform;
using prelta::RunInfoFile;
using prelta::StartupSettings;

namespace {

const char kSection[] = "TraceSet";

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

// Every key of the table, read from the file at runInfo in one go and
// applied to settings.
void ReadKeys(const std::string& runInfo, StartupSettings& settings)
{
    settings.values.assign(prelta::kSettingKeyCount, std::string());
    std::vector<platform::IniQuery> queries;
    queries.reserve(prelta::kSettingKeyCount);
    for (std::size_t i = 0; i < prelta::kSettingKeyCount; ++i) {
        const prelta::SettingKey& key = prelta::kSettingKeys[i];
        queries.push_back({key.name, key.lookupDefault, &settings.values[i]});
    }
    platform::ReadIniStrings(runInfo, kSection, queries.data(), queries.size());
    for (std::size_t i = 0; i < prelta::kSettingKeyCount; ++i) {
        prelta::kSettingKeys[i].apply(settings.values[i], settings);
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
    settings.runInfoModified = facts.modified;
    ReadKeys(runInfo, settings);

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
// false when memory ran out while it was made. With TraceKeepRuns the
// sequence bounds the files instead.
bool MakeFileBound(const StartupSettings& settings, std::unique_ptr<prelta::CTraceFileBound>& bound)
{
    if (settings.traceMaxFiles == 0 || settings.keepRuns) return true;
    return prelta::RunsWithoutThrowing([&] {
        bound.reset(new prelta::CTraceFileBound(settings.traceMaxFiles, settings.outFilePath));
    });
}

// With TraceKeepRuns, the sequence of files that are never emptied, bounded
// by TraceMaxFiles; false when memory ran out while it was made.
bool MakeFileSequence(const StartupSettings& settings,
                      std::unique_ptr<prelta::CTraceFileSequence>& sequence)
{
    if (!settings.keepRuns) return true;
    return prelta::RunsWithoutThrowing(
        [&] { sequence.reset(new prelta::CTraceFileSequence(settings.traceMaxFiles)); });
}

// What start-up saw of RunInfo.ini, as a look at the path gives it.
platform::PathFacts SeenAtStartup(const StartupSettings& settings)
{
    platform::PathFacts seen;
    if (settings.runInfoFile == RunInfoFile::kRead ||
        settings.runInfoFile == RunInfoFile::kTooLarge) {
        seen.kind = platform::PathKind::kFile;
    }
    seen.size = settings.runInfoSize;
    seen.modified = settings.runInfoModified;
    return seen;
}

}  // namespace

std::string prelta::StartupSettings::ValueOf(const char* key) const
{
    for (std::size_t i = 0; i < values.size() && i < prelta::kSettingKeyCount; ++i) {
        if (prelta::EqualsIgnoringCase(key, prelta::kSettingKeys[i].name)) return values[i];
    }
    return std::string();
}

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

// With TraceReload, what follows RunInfo.ini from what start-up saw of it;
// without memory for it, the object goes on as without the key.
void CPreltaTrace::StartFollowingRunInfo(const prelta::StartupSettings& settings)
{
    prelta::RunsWithoutThrowing([&] {
        _reload.reset(new prelta::CLevelReload(settings.runInfoPath, SeenAtStartup(settings)));
        if (IsSilent()) _reload->NoteSilence(prelta::platform::CurrentTime());
    });
}

// Start-up under the object's lock, from settings found before: it only sets
// the members, makes the bound of the trace files and opens the file, which
// waits for nothing that a plugin's DllMain may hold. When the settings could
// not be found (memory ran out while reading or building the path), or the
// object could not make its lock, its line buffer, the bound or the
// sequence, the object
// keeps the default level and no path, and stays silent: it is never
// half-started.
void CPreltaTrace::init(prelta::StartupSettings* found)
{
    if (!IsSilent() && found != nullptr && MakeFileBound(*found, _fileBound) &&
        MakeFileSequence(*found, _fileSequence)) {
        _traceLevel = found->traceLevel;
        _outFilePath.swap(found->outFilePath);
        if (found->traceEncoding == prelta::StartupSettings::Encoding::kUtf8) {
            _recordLine->UseUtf8();
        }
        if (found->timeWithMilliseconds) _recordLine->UseMilliseconds();
        if (!found->pathIsKnown) Silence();
        OpenFileAndTrunc();
        if (found->reload && found->pathIsKnown) StartFollowingRunInfo(*found);
        return;
    }
    _traceLevel = prelta::ParseDecimal(prelta::FindSettingKey("TraceLevel")->lookupDefault);
    _outFilePath.clear();
    _fileBound.reset();
    _fileSequence.reset();
    Silence();
    OpenFileAndTrunc();  // sets the count; a silent object opens nothing
}
