/*
 * Turns the settings that start-up arrived at into a text report: whether a host would write
 * anything of levels 1 to 4 and, if not, why and how to mend it. CheckStartup first collects
 * problems from the load result, the trace level and the trace file's path, and an empty list is
 * what makes the result positive. It then joins the text of one helper per topic; these only
 * describe, so a warning about RunInfo.ini never changes the result. RunInfo.ini is scanned again
 * for line numbers and warnings, while the values shown come from the settings.
 */
#include "CheckReport.h"

#include <vector>

#include "LevelsWritten.h"
#include "RunInfoScan.h"
#include "RunInfoWarnings.h"
#include "SampleLine.h"
#include "config/IniText.h"
#include "config/SettingKeys.h"
#include "file/TraceFileName.h"
#include "platform/CheckPlatform.h"
#include "platform/Platform.h"

namespace platform = prelta::platform;
using prelta::RunInfoFile;
using prelta::StartupSettings;

namespace {

// Why the host writes nothing of levels 1 to 4, and what mends it.
struct Problem {
    // Both are printed after a label on a line of their own, so they are phrases without a closing
    // full stop or line break.
    std::string why;
    std::string mend;
};

// The quotes are added after the conversion for display; they make an empty value or a space at
// either end visible.
std::string Quoted(const std::string& value)
{
    return "\"" + platform::DisplayText(value) + "\"";
}

// A path, and on a line of its own the long form it stands for when that
// differs (a short form on Windows).
std::string PathText(const std::string& path)
{
    // The long form is compared with the display text, not with the raw path, because the display
    // text is what the reader would see twice.
    const std::string shown = platform::DisplayText(path);
    const std::string longForm = platform::LongFormText(path);
    if (longForm == shown) return shown;
    return shown + "\n  long form: " + longForm;
}

std::string RunInfoState(const StartupSettings& settings)
{
    const std::string size = std::to_string(settings.runInfoSize) + " bytes";
    switch (settings.runInfoFile) {
        case RunInfoFile::kRead:
            return "read (" + size + ")";
        case RunInfoFile::kMissing:
            return "missing: the defaults apply";
        case RunInfoFile::kNotAFile:
            return "not a file, read as missing: the defaults apply";
        case RunInfoFile::kTooLarge:
            return size + ", over the limit of " + std::to_string(prelta::kMaxIniFileSize) +
                   ", read as missing: the defaults apply";
    }
    // Reached only by a value outside the four cases. Without a default label, a compiler can warn
    // when a new enumerator is not handled above.
    return std::string();
}

// RunInfo.ini's text when start-up read the file; empty otherwise.
std::string RunInfoTextRead(const StartupSettings& settings)
{
    // A file that start-up passed over must give no entries here, or the report would show keys
    // that had no effect on the settings.
    if (settings.runInfoFile != RunInfoFile::kRead) return std::string();
    return platform::ReadFileText(settings.runInfoPath);
}

// Why a key has its default: no file read, no [TraceSet] section, no such key.
std::string DefaultReason(const StartupSettings& settings, const RunInfoScan& scan, const char* key)
{
    // The order runs from the outermost cause inwards. A file that was not read is scanned as
    // empty text, so its state has to be tested before the scan is asked about sections; otherwise
    // a missing file would be blamed on its contents.
    if (settings.runInfoFile == RunInfoFile::kMissing) return "no RunInfo.ini";
    if (settings.runInfoFile != RunInfoFile::kRead) return "RunInfo.ini not read";
    if (!scan.hasTraceSet) return "no [TraceSet] section";
    return std::string("no ") + key + " key";
}

// A value read from the file, in quotes, with its line; a default as what it
// means, with why it applies.
std::string KeyText(const StartupSettings& settings, const RunInfoScan& scan, const char* key)
{
    const RunInfoScan::Entry* entry = EntryRead(scan, key);
    if (settings.runInfoFile == RunInfoFile::kRead && entry != nullptr) {
        return Quoted(settings.ValueOf(key)) + " (line " + std::to_string(entry->line) + ")";
    }
    return platform::DisplayText(WhenAbsentText(key)) +
           " (default: " + DefaultReason(settings, scan, key) + ")";
}

// The names beside RunInfo.ini's path that differ from it only in case;
// none when the executable's folder is unknown.
std::vector<std::string> RunInfoInOtherCase(const StartupSettings& settings)
{
    // A path without a separator has no folder to list, which is how an unknown executable folder
    // shows here.
    const std::size_t separator = settings.runInfoPath.rfind(platform::kPreferredSeparator);
    if (separator == std::string::npos) return std::vector<std::string>();
    return platform::NamesDifferingInCase(settings.runInfoPath.substr(0, separator), "RunInfo.ini");
}

std::string RunInfoText(const StartupSettings& settings)
{
    const RunInfoScan scan = ScanRunInfo(RunInfoTextRead(settings));
    std::string text = "RunInfo.ini: " + PathText(settings.runInfoPath) + "\n";
    text += "  " + RunInfoState(settings) + "\n";
    for (std::size_t i = 0; i < prelta::kSettingKeyCount; ++i) {
        const char* const key = prelta::kSettingKeys[i].name;
        text += "  [TraceSet] " + std::string(key) + ": " + KeyText(settings, scan, key) + "\n";
    }
    // This runs whatever the file's state is, since it helps most when RunInfo.ini is reported
    // missing: a runinfo.ini beside it then explains why.
    for (const std::string& name : RunInfoInOtherCase(settings)) {
        text += "  warning: " + platform::DisplayText(name) +
                " in that folder is not read: the name must be RunInfo.ini, in that case\n";
    }
    for (const std::string& warning : RunInfoWarnings(scan)) {
        text += "  warning: " + platform::DisplayText(warning) + "\n";
    }
    return text;
}

// What TraceKeepRuns and TraceMaxFiles do with the trace files.
std::string TraceFilesText(const StartupSettings& settings)
{
    // TraceKeepRuns decides what the limit counts: the whole sequence, other runs included, when
    // it is set, and the files of one run when it is not. In both branches a traceMaxFiles of 0
    // means no limit, so it must be tested before the number is put into a sentence.
    if (settings.keepRuns) {
        const std::string kept =
            settings.traceMaxFiles == 0
                ? std::string("every file kept (no TraceMaxFiles of 1 or more)")
                : "at most " + std::to_string(settings.traceMaxFiles) +
                      " of the sequence kept, earlier runs' and other processes' included: at "
                      "each new file the lowest-numbered beyond them are removed";
        return "trace files: none ever emptied (TraceKeepRuns=1): each start and switch creates "
               "the next free file of the trace file's sequence; " +
               kept + "\n";
    }
    if (settings.traceMaxFiles == 0) {
        return "trace files: every file kept (no TraceMaxFiles of 1 or more)\n";
    }
    return "trace files: at most " + std::to_string(settings.traceMaxFiles) +
           " of a run kept; at each new file the run's older files are removed, an earlier "
           "run's never\n";
}

// What TraceEncoding does with the host's bytes.
std::string EncodingText(const StartupSettings& settings)
{
    if (settings.traceEncoding == StartupSettings::Encoding::kHostBytes) {
        return "encoding: the host's bytes as they are (not TraceEncoding=UTF-8)\n";
    }
    // Only the wording about the source depends on the platform's answer; the rule for bytes that
    // are still not UTF-8 is the same either way.
    const char* from = platform::NarrowTextNeedsConversion()
                           ? "converted from the ANSI code page to UTF-8"
                           : "taken as UTF-8";
    return std::string("encoding: UTF-8: tag, source file and text ") + from +
           ", any bytes that are still not UTF-8 written as U+FFFD\n";
}

// Whether a running host follows a change of TraceLevel in the file.
std::string FollowingText(const StartupSettings& settings)
{
    return settings.reload ? "; followed in RunInfo.ini while the host runs (TraceReload=1)"
                           : "; read at start-up only (no TraceReload=1)";
}

// The setting is the text to write, as Key=value, and may carry a hint in brackets, as the one for
// TraceLevel does.
std::string SetKeyMend(const StartupSettings& settings, const std::string& setting)
{
    return "write " + setting + " in section [TraceSet] of " +
           platform::DisplayText(settings.runInfoPath);
}

// The folder part of a path the library opens; "." for a bare name.
std::string FolderOf(const std::string& path)
{
    // Cuts at the last of any separator the platform opens paths with, unlike the search in
    // RunInfoInOtherCase, which looks for the preferred one alone. With a slash among them,
    // Log/trace_0.txt gives Log.
    const std::size_t separator = path.find_last_of(platform::kOpenPathSeparators);
    return separator == std::string::npos ? std::string(".") : path.substr(0, separator);
}

// A trace file that cannot be written: an existing one itself, a missing one
// because its folder does not let the host add a file.
Problem CannotWrite(const std::string& path, const std::string& folder)
{
    // Called once the folder is known to exist and opening the file has failed. Whether anything
    // stands at the path then decides if the file or its folder is to blame, and so which of them
    // the user must be allowed to write.
    if (platform::LookAtPath(path).kind != platform::PathKind::kNothing) {
        return {
            "the trace file cannot be opened for writing (permissions, a read-only file, or "
            "a file another program holds)",
            "let the host's user write " + platform::DisplayText(path)};
    }
    return {"the folder " + platform::DisplayText(folder) +
                " does not let the host's user create the trace file in it (permissions, or a "
                "read-only folder)",
            "let the host's user create files in the folder " + platform::DisplayText(folder)};
}

// The reasons, in the order start-up meets them, why the trace file cannot be
// opened.
void CheckTraceFile(const StartupSettings& settings, std::vector<Problem>& problems)
{
    // The tests form one chain, so at most one problem is added, the first that applies. Each
    // later test relies on the earlier ones: a folder's permissions mean nothing while the folder
    // is missing, and mending the first cause may be enough.
    const std::string& path = settings.outFilePath;
    const std::string folder = FolderOf(path);
    const platform::PathFacts folderFacts = platform::LookAtPath(folder);
    if (!settings.pathIsKnown) {
        problems.push_back({"the user's application-data folder is unknown, so no file is opened",
                            "run the host as a user who has one"});
    } else if (prelta::FileNameStart(path) == path.size()) {
        problems.push_back({"TracePath " + Quoted(settings.ValueOf("TracePath")) +
                                " ends in a separator: the path names a folder, not a file",
                            SetKeyMend(settings, "TracePath=Log\\trace_0.txt")});
    } else if (folderFacts.kind == platform::PathKind::kNothing) {
        problems.push_back({"the folder " + platform::DisplayText(folder) +
                                " is missing, and the library creates no folder",
                            platform::MakeFolderCommand(folder)});
    } else if (folderFacts.kind != platform::PathKind::kFolder) {
        problems.push_back(
            {platform::DisplayText(folder) + " is not a folder",
             "remove it and create the folder: " + platform::MakeFolderCommand(folder)});
    } else if (platform::LookAtPath(path).kind == platform::PathKind::kFolder) {
        // Tested before the attempt to open, because a folder at the trace path would otherwise be
        // reported as a matter of permissions.
        problems.push_back(
            {"the trace path names a folder, not a file",
             "remove that folder, or " + SetKeyMend(settings, "TracePath=Log\\trace_0.txt")});
    } else if (!platform::CanOpenForWriting(path)) {
        problems.push_back(CannotWrite(path, folder));
    }
}

std::string TraceFileText(const StartupSettings& settings)
{
    const std::string& path = settings.outFilePath;
    std::string text = "trace file: " + PathText(path) + "\n";
    // A name that starts at 0 has no folder part, so the result depends on the current folder,
    // which may differ between this check and the host.
    if (prelta::FileNameStart(path) == 0) {
        text +=
            "  a name relative to the folder the host is started in; checked here in the "
            "current folder\n";
    }
    const std::string folder = FolderOf(path);
    const platform::PathFacts facts = platform::LookAtPath(folder);
    // Stays as it is when nothing is found at the folder's path. The file is tried only inside a
    // real folder. This text describes the state; the verdict comes from CheckTraceFile.
    std::string state = "missing";
    if (facts.kind == platform::PathKind::kFolder) {
        state = platform::CanOpenForWriting(path) ? "exists, the file can be written"
                                                  : "exists, the file cannot be written";
    } else if (facts.kind != platform::PathKind::kNothing) {
        state = "not a folder";
    }
    return text + "  folder: " + platform::DisplayText(folder) + " (" + state + ")\n";
}

}  // namespace

// No problem ends the checks early: a load failure, a level too low and a trace file that cannot
// be written are all listed in one run, in that order.
CheckReport CheckStartup(const StartupSettings& settings, const LoadProblem& load)
{
    std::vector<Problem> problems;
    if (!load.why.empty()) problems.push_back({load.why, load.mend});
    // The value as given and the number it was read as are both shown, since the text alone may
    // not tell why nothing is written. Levels of 0 and below end up here.
    if (settings.traceLevel < 1) {
        problems.push_back({"TraceLevel " + Quoted(settings.ValueOf("TraceLevel")) + " reads as " +
                                std::to_string(settings.traceLevel) +
                                ", which writes none of the levels 1 to 4",
                            SetKeyMend(settings, "TraceLevel=3 (or 4 for all four levels)")});
    }
    CheckTraceFile(settings, problems);

    CheckReport report;
    // Decided before any text is built, from the problems alone. The descriptions that follow are
    // the same for both results, so a failing check still shows every setting.
    report.writes = problems.empty();
    report.text = RunInfoText(settings);
    report.text += "trace level: " + std::to_string(settings.traceLevel) + ", writes " +
                   LevelsWritten(settings.traceLevel) + FollowingText(settings) + "\n";
    report.text += TraceFileText(settings);
    report.text += TraceFilesText(settings);
    report.text += EncodingText(settings);
    report.text += TimeStampText(settings);
    if (report.writes) {
        report.text += "result: the host writes " + LevelsWritten(settings.traceLevel) + "\n";
        return report;
    }
    report.text += "result: nothing of levels 1 to 4 is written\n";
    // At most three entries: one for loading, one for the level and one for the trace file. Each
    // reason is followed directly by its own remedy.
    for (const Problem& problem : problems) {
        report.text += "  why: " + problem.why + "\n  mend: " + problem.mend + "\n";
    }
    return report;
}
