// The keys of section [TraceSet], each with what it reads into the start-up
// settings.
#include "config/SettingKeys.h"

#include "config/IniText.h"
#include "config/StartupConfig.h"
#include "text/NumberText.h"

namespace prelta {

namespace {

using Encoding = StartupSettings::Encoding;

// A decimal number of at least 1, read as TraceLevel is; 0 (no bound) for
// anything else.
int MaxFilesOf(const std::string& value)
{
    const int maxFiles = ParseDecimal(value);
    // Negative numbers give 0 as well: "-2" and "five" both mean no bound, while "5x" gives 5,
    // since reading stops at the first other character.
    return maxFiles >= 1 ? maxFiles : 0;
}

bool IsUtf8Name(const std::string& value)
{
    return EqualsIgnoringCase(value, "UTF-8");
}

bool IsMilliseconds(const std::string& value)
{
    return EqualsIgnoringCase(value, "ms");
}

bool IsEmptyOrSwitch(const std::string& value)
{
    // Stricter than IsSwitchOn, which takes "yes" or "01" as off without a word. Empty passes
    // because it is also the lookup default, so an absent key is accepted.
    return value.empty() || value == "0" || value == "1";
}

bool IsEmptyOrMaxFiles(const std::string& value)
{
    // MaxFilesOf gives 0 both for "0" and for text that is no number, so "0" is compared on its
    // own: "0" is accepted, "00" and "abc" are not.
    return value.empty() || MaxFilesOf(value) > 0 || value == "0";
}

bool IsEmptyOrUtf8(const std::string& value)
{
    return value.empty() || IsUtf8Name(value);
}

bool IsEmptyOrMilliseconds(const std::string& value)
{
    return value.empty() || IsMilliseconds(value);
}

}  // namespace

bool IsSwitchOn(const std::string& value)
{
    // The whole value must match: "1 ; on" is off, although TraceLevel would read the same text as
    // 1.
    return value == "1";
}

// Start-up pairs row i with values[i], both when it applies the values and in ValueOf, so a value
// is tied to its key by position alone. The lambdas must capture nothing, or they would not
// convert to the plain function pointers of SettingKey.
const SettingKey kSettingKeys[] = {
    {"TraceLevel", "3", "`3`",
     "The trace level, read as a decimal integer like `atoi`: optional leading white space and "
     "sign, then digits. Reading stops at the first other character (`4 ; all` is 4). A value "
     "that does not start with a number is 0 (`TraceLevel=four` writes none of the four "
     "levels). Out-of-range values are held at the nearest `int` limit.",
     [](const std::string& value, StartupSettings& settings) {
         // CLevelReload also calls this, on a fresh StartupSettings, and takes traceLevel from it,
         // so a changed file is read by the same rule as at start-up.
         settings.traceLevel = ParseDecimal(value);
     },
     nullptr},
    {"TracePath", "Log\\trace_0.txt", "`Log\\trace_0.txt`",
     "The trace file name. Only what follows its last path separator is used: any folder in the "
     "value is dropped and the name is put into the trace folder's `Log` folder. A value without "
     "any separator is used exactly as given, relative to the process's current folder (not the "
     "executable's), without `Log`.",
     [](const std::string& value, StartupSettings& settings) { settings.outFilePath = value; },
     nullptr},
    {"TraceMaxFiles", "", "no bound",
     "The most trace files kept on disk, a decimal number of at least 1; see "
     "[Keeping at most N files](#keeping-at-most-n-files-tracemaxfiles).",
     [](const std::string& value, StartupSettings& settings) {
         settings.traceMaxFiles = MaxFilesOf(value);
     },
     IsEmptyOrMaxFiles},
    {"TraceEncoding", "", "the host's bytes",
     "`UTF-8` makes every byte written valid UTF-8; see "
     "[UTF-8 files](#utf-8-files-traceencoding).",
     [](const std::string& value, StartupSettings& settings) {
         // An unknown name falls back to the host's bytes and does not stop start-up.
         settings.traceEncoding = IsUtf8Name(value) ? Encoding::kUtf8 : Encoding::kHostBytes;
     },
     IsEmptyOrUtf8},
    {"TraceKeepRuns", "", "off",
     "`1` never empties a trace file: each start, switch and `SetOutFilePath` creates a new file "
     "above the highest number of the name's sequence, also beside other processes; see "
     "[Keeping every run](#keeping-every-run-tracekeepruns).",
     [](const std::string& value, StartupSettings& settings) {
         settings.keepRuns = IsSwitchOn(value);
     },
     IsEmptyOrSwitch},
    {"TraceCrash", "", "off",
     "`1` writes one last record when the host crashes, saying why; see "
     "[Crash records](#crash-records-tracecrash).",
     [](const std::string& value, StartupSettings& settings) {
         settings.crashRecord = IsSwitchOn(value);
     },
     IsEmptyOrSwitch},
    {"TraceReload", "", "off",
     "`1` makes a running host follow `TraceLevel` in `RunInfo.ini`, looked at once a second at "
     "most, and try a silent trace file again; see "
     "[Changing the level of a running host](#changing-the-level-of-a-running-host-tracereload).",
     [](const std::string& value, StartupSettings& settings) {
         // At start-up this decides whether init makes a CLevelReload. When a later look reads
         // anything but "1" here, the following ends and TakesLook refuses every further look.
         settings.reload = IsSwitchOn(value);
     },
     IsEmptyOrSwitch},
    {"TraceTime", "", "to the second",
     "`ms`, in any case, writes time stamps with milliseconds and the offset from UTC; see "
     "[Time stamps to the millisecond](#time-stamps-to-the-millisecond-tracetime).",
     [](const std::string& value, StartupSettings& settings) {
         settings.timeWithMilliseconds = IsMilliseconds(value);
     },
     IsEmptyOrMilliseconds},
};

// The header declares the array without its size, so other files cannot apply sizeof to it and
// need this count for their loops.
const std::size_t kSettingKeyCount = sizeof kSettingKeys / sizeof kSettingKeys[0];

const SettingKey* FindSettingKey(std::string_view name)
{
    for (const SettingKey& key : kSettingKeys) {
        if (EqualsIgnoringCase(name, key.name)) return &key;
    }
    // CLevelReload and init use the result for "TraceLevel" and "TraceReload" without testing for
    // null, so renaming or removing either row would make them dereference null.
    return nullptr;
}

std::string SettingKeysTable()
{
    std::string table = "| Key | Default when absent | Meaning |\n|---|---|---|\n";
    for (const SettingKey& key : kSettingKeys) {
        // The texts go in unescaped, so a "|" or a line break in one would split its table row.
        // Only the name gets its backticks here; whenAbsent brings its own where it needs them.
        table +=
            std::string("| `") + key.name + "` | " + key.whenAbsent + " | " + key.meaning + " |\n";
    }
    return table;
}

}  // namespace prelta
