/*
 * Turns a finished scan into warning lines in the order of the file. RunInfoWarnings looks at the
 * byte order mark, the section names, the entries and the other lines in turn, and each finding
 * goes through Warn, which adds the line number. Entries are matched against the key table: an
 * unknown name is compared with the known ones by edit distance, a known one has its value
 * examined. The findings are sorted by line at the end, since they are gathered by kind.
 */
#include "RunInfoWarnings.h"

#include <algorithm>

#include "NearestName.h"
#include "config/SettingKeys.h"
#include "file/TraceFileName.h"
#include "text/AsciiSpace.h"
#include "text/NumberText.h"

using prelta::SettingKey;

namespace {

const char kSection[] = "TraceSet";
// A section at most this far from [TraceSet] is taken for a mistyped one.
constexpr std::size_t kSectionMisspelling = 2;
// A key at most this far from a known one is offered as that key.
constexpr std::size_t kKeyMisspelling = 3;

// One warning and the line it is about, so that the warnings come in the
// order of the file.
struct Warning {
    int line;
    std::string text;
};
using Warnings = std::vector<Warning>;

void Warn(Warnings& warnings, int line, const std::string& text)
{
    warnings.push_back({line, "line " + std::to_string(line) + ": " + text});
}

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

std::string KnownKeys()
{
    std::string names;
    for (std::size_t i = 0; i < prelta::kSettingKeyCount; ++i) {
        names += (i == 0 ? "" : ", ") + std::string(prelta::kSettingKeys[i].name);
    }
    return names;
}

const SettingKey& NearestKey(const std::string& name)
{
    // Starts from the first key, so the table must hold at least one. The strict comparison below
    // keeps the earlier key when two are equally near.
    const SettingKey* nearest = &prelta::kSettingKeys[0];
    for (std::size_t i = 1; i < prelta::kSettingKeyCount; ++i) {
        if (EditDistance(name, prelta::kSettingKeys[i].name) < EditDistance(name, nearest->name)) {
            nearest = &prelta::kSettingKeys[i];
        }
    }
    return *nearest;
}

void WarnOfUnknownKey(const RunInfoScan::Entry& entry, Warnings& warnings)
{
    const SettingKey& nearest = NearestKey(entry.name);
    const std::string found = entry.name + " is not a key of [TraceSet], so it is not read; ";
    // A nearest key 3 edits away is still offered; at 4 the guess would be too loose, and all keys
    // are listed instead.
    if (EditDistance(entry.name, nearest.name) <= kKeyMisspelling) {
        Warn(warnings, entry.line, found + "did you mean " + nearest.name + "?");
    } else {
        Warn(warnings, entry.line, found + "the keys are " + KnownKeys());
    }
}

// Where a ";" or "#" that follows white space is; npos when there is none.
std::size_t CommentLikeStart(const std::string& value)
{
    // Starts at 1 because the character before is looked at, so a mark that opens the value is not
    // reported. "3 ; debug" gives 2, "a;b" gives npos.
    for (std::size_t i = 1; i < value.size(); ++i) {
        if ((value[i] == ';' || value[i] == '#') && prelta::IsAsciiSpace(value[i - 1])) return i;
    }
    return std::string::npos;
}

// What the whole value gives, where its writer took part of it for a comment.
std::string WholeValueMeaning(const SettingKey& key, const std::string& value)
{
    const std::string name = key.name;
    if (name == "TraceLevel") {
        return "it reads as level " + std::to_string(prelta::ParseDecimal(value));
    }
    if (name == "TracePath") {
        return "the file is named " + Quoted(value.substr(prelta::FileNameStart(value)));
    }
    return "the value is all of it";
}

bool HoldsSpace(const std::string& text)
{
    return std::any_of(text.begin(), text.end(), prelta::IsAsciiSpace);
}

void WarnOfValue(const SettingKey& key, const RunInfoScan::Entry& entry, Warnings& warnings)
{
    const std::string found = key.name + std::string(" ") + Quoted(entry.value);
    const std::size_t comment = CommentLikeStart(entry.value);
    // A TracePath with such a mark gets this warning alone: its text already quotes the whole file
    // name, so the one about white space would repeat it.
    if (comment != std::string::npos) {
        Warn(warnings, entry.line,
             found + ": a value has no comments, so \"" + entry.value[comment] +
                 "\" and what follows are part of it: " + WholeValueMeaning(key, entry.value));
    } else if (std::string(key.name) == "TracePath") {
        const std::string fileName = entry.value.substr(prelta::FileNameStart(entry.value));
        if (HoldsSpace(fileName)) {
            Warn(warnings, entry.line,
                 found + ": the file name " + Quoted(fileName) +
                     " holds white space, which stays part of it");
        }
    }
    // Tested apart from the branches above, so one value can get two warnings. A key whose accepts
    // is null has no check of its values.
    if (key.accepts != nullptr && !key.accepts(entry.value)) {
        Warn(warnings, entry.line,
             found + " is not a value " + key.name + " accepts, so it acts as no " + key.name +
                 " key: " + WhenAbsentText(key.name));
    }
}

void WarnOfNearSections(const RunInfoScan& scan, Warnings& warnings)
{
    // With a real [TraceSet] in the file, a section of a similar name may well be meant as it is.
    // Without one, [TraceSte] is reported: two replacements make it [TraceSet], which is just
    // within the limit.
    if (scan.hasTraceSet) return;
    for (const RunInfoScan::Section& section : scan.sections) {
        if (EditDistance(section.name, kSection) <= kSectionMisspelling) {
            Warn(warnings, section.line,
                 "[" + section.name +
                     "] is not [TraceSet], so none of its keys is read; did you mean [TraceSet]?");
        }
    }
}

}  // namespace

std::string WhenAbsentText(const char* key)
{
    std::string text;
    // The key must be one of the table, as the entry found is used at once. Only the backticks of
    // the Markdown are dropped, so `3` comes out as 3.
    for (const char c : std::string(prelta::FindSettingKey(key)->whenAbsent)) {
        if (c != '`') text += c;
    }
    return text;
}

std::vector<std::string> RunInfoWarnings(const RunInfoScan& scan)
{
    Warnings warnings;
    if (scan.byteOrderMark && scan.firstLineIsSection) {
        Warn(warnings, 1,
             "the file starts with a UTF-8 byte order mark, behind which Windows does not see "
             "the section of line 1; save it without one");
    }
    WarnOfNearSections(scan, warnings);
    for (const RunInfoScan::Entry& entry : scan.entries) {
        const SettingKey* key = prelta::FindSettingKey(entry.name);
        if (key == nullptr) {
            WarnOfUnknownKey(entry, warnings);
        } else if (EntryRead(scan, key->name) == &entry) {
            WarnOfValue(*key, entry, warnings);
        }
    }
    for (const RunInfoScan::OtherLine& other : scan.otherLines) {
        Warn(warnings, other.line, Quoted(other.text) + " has no \"=\", so it is not read");
    }
    // Stable, so that two warnings about one line stay in the order they were found.
    std::stable_sort(warnings.begin(), warnings.end(),
                     [](const Warning& a, const Warning& b) { return a.line < b.line; });
    std::vector<std::string> lines;
    for (const Warning& warning : warnings) lines.push_back(warning.text);
    return lines;
}
