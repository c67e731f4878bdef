/*
 * Changes the trace level in a host's RunInfo.ini by reading the whole file, editing its text in
 * memory and writing it back. SetLevelCommand checks the level and the path before it touches the
 * file, then hands the bytes to SetTraceLevelInText, which works on a list of lines that each keep
 * their own line end. LevelSetting brings back the new text together with what stood there before,
 * and the report is made from that. Success is reported only after the start-up code has read the
 * file again and found the level asked for.
 */
#include "SetLevel.h"

#include <cstdio>
#include <vector>

#include "config/IniText.h"
#include "config/SettingKeys.h"
#include "config/StartupConfig.h"
#include "platform/CheckPlatform.h"
#include "platform/Platform.h"
#include "text/AsciiSpace.h"
#include "text/NumberText.h"

namespace {

constexpr int kDone = 0;
constexpr int kCannotDo = 2;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// One line of the file: its text and the line end that follows it (empty for
// a last line without one).
struct Line {
    std::string text;
    std::string end;
};

// Joining each text and end again gives the input byte for byte, which is what keeps untouched
// lines as they were. A text that closes with a line end gives no empty line after it.
std::vector<Line> SplitLines(std::string_view text)
{
    std::vector<Line> lines;
    while (!text.empty()) {
        const std::size_t end = text.find_first_of("\r\n");
        if (end == std::string_view::npos) {
            lines.push_back({std::string(text), std::string()});
            break;
        }
        // CR LF is one end of two characters, a lone CR or LF an end of one. Taking CR LF as two
        // ends would put an empty line between every two lines of a Windows file.
        const bool crlf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
        const std::size_t endSize = crlf ? 2 : 1;
        lines.push_back({std::string(text.substr(0, end)), std::string(text.substr(end, endSize))});
        text.remove_prefix(end + endSize);
    }
    return lines;
}

std::string_view Trimmed(std::string_view s)
{
    while (!s.empty() && prelta::IsAsciiSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && prelta::IsAsciiSpace(s.back())) s.remove_suffix(1);
    return s;
}

// A section header as the lookup reads one: "[" name "]", anything after the
// last "]".
bool IsHeader(const Line& line, std::string_view& name)
{
    const std::string_view text = Trimmed(line.text);
    if (text.empty() || text.front() != '[') return false;
    // Searches from the back, so "[A]B] x" has the name "A]B".
    const std::size_t close = text.rfind(']');
    if (close == std::string_view::npos) return false;
    // A view into the line's own text, good only until that line is changed or moved; name is left
    // alone when the result is false.
    name = Trimmed(text.substr(1, close - 1));
    return true;
}

// The key of a "key=value" line, trimmed; empty for a line without "=".
std::string_view KeyOf(const Line& line)
{
    const std::string_view text = Trimmed(line.text);
    // The first "=" divides the line, so "A=b=c" has the key "A" and the value "b=c".
    const std::size_t equals = text.find('=');
    return equals == std::string_view::npos ? std::string_view() : Trimmed(text.substr(0, equals));
}

std::string_view ValueOf(const Line& line)
{
    const std::string_view text = Trimmed(line.text);
    // Meant for a line that has "=", as the ones FindKey finds do; on another line the result
    // would be the whole text.
    return Trimmed(text.substr(text.find('=') + 1));
}

// The first line of key in [begin, end), or end.
std::size_t FindKey(const std::vector<Line>& lines, std::size_t begin, std::size_t end,
                    std::string_view key)
{
    for (std::size_t i = begin; i < end; ++i) {
        // A line without "=" has an empty key and so cannot match, and ";TraceLevel=3" has the key
        // ";TraceLevel", which is a different one.
        if (prelta::EqualsIgnoringCase(KeyOf(lines[i]), key)) return i;
    }
    return end;
}

}  // namespace

LevelSetting SetTraceLevelInText(std::string_view text, int level)
{
    // Taken off so that a header on the first line is seen as one, and put back when the text is
    // joined.
    const bool bom = text.substr(0, kByteOrderMark.size()) == kByteOrderMark;
    if (bom) text.remove_prefix(kByteOrderMark.size());
    std::vector<Line> lines = SplitLines(text);
    std::string newEnd = "\r\n";
    for (const Line& line : lines) {
        if (!line.end.empty()) {
            newEnd = line.end;
            break;
        }
    }
    const std::string levelLine = "TraceLevel=" + std::to_string(level);

    // The first [TraceSet] and the lines up to the next header.
    std::size_t header = lines.size();
    // Looks into the strings of lines, which push_back and insert may move, so it is read only
    // right after IsHeader has set it.
    std::string_view name;
    // lines.size() stands for "not found", and the second condition stops the loop at the first
    // match.
    for (std::size_t i = 0; i < lines.size() && header == lines.size(); ++i) {
        if (IsHeader(lines[i], name) && prelta::EqualsIgnoringCase(name, "TraceSet")) header = i;
    }
    if (header == lines.size()) {
        // Without this, a last line "A=1" and the new header would run together as
        // "A=1[TraceSet]".
        if (!lines.empty() && lines.back().end.empty()) lines.back().end = newEnd;
        lines.push_back({"[TraceSet]", newEnd});
        header = lines.size() - 1;
    }
    std::size_t sectionEnd = header + 1;
    while (sectionEnd < lines.size() && !IsHeader(lines[sectionEnd], name)) ++sectionEnd;

    LevelSetting setting;
    std::size_t levelAt = FindKey(lines, header + 1, sectionEnd, "TraceLevel");
    if (levelAt != sectionEnd) {
        setting.levelWasSet = true;
        // Has to come before the next line, which overwrites the old value.
        setting.previousLevel = std::string(ValueOf(lines[levelAt]));
        // Keeps the key as its writer spelled it but not the spaces around it: "tracelevel = 2"
        // becomes "tracelevel=3" for level 3. Whatever followed the old value goes with it.
        lines[levelAt].text = std::string(KeyOf(lines[levelAt])) + "=" + std::to_string(level);
    } else {
        // After the section's last line that is not blank.
        levelAt = sectionEnd;
        while (levelAt > header + 1 && Trimmed(lines[levelAt - 1].text).empty()) --levelAt;
        // levelAt is at least header + 1, so there is a line before it, if only the header. With
        // the header at 0, one entry and two blank lines, sectionEnd is 4 and levelAt goes back to
        // 2, ahead of the blank lines.
        if (lines[levelAt - 1].end.empty()) lines[levelAt - 1].end = newEnd;
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(levelAt), {levelLine, newEnd});
        ++sectionEnd;
    }
    // Searched after the level is in place, so that levelAt is final and TraceReload can go right
    // below it.
    const std::size_t reloadAt = FindKey(lines, header + 1, sectionEnd, "TraceReload");
    if (reloadAt != sectionEnd) {
        setting.reloadWasSet = true;
        setting.reloadValue = std::string(ValueOf(lines[reloadAt]));
    } else {
        setting.reloadValue = "1";
        // An existing TraceLevel line may be the last of the file and have no line end yet.
        if (lines[levelAt].end.empty()) lines[levelAt].end = newEnd;
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(levelAt) + 1,
                     {"TraceReload=1", newEnd});
    }

    setting.text = bom ? std::string(kByteOrderMark) : std::string();
    for (const Line& line : lines) setting.text += line.text + line.end;
    return setting;
}

namespace {

// A decimal integer and nothing else, within the range of int.
bool ParseLevel(const std::string& argument, int& level)
{
    // The count of characters taken by a sign, 0 or 1. An empty argument and a sign alone are
    // refused below, as no digit is left. Nine digits are the most allowed, since 999999999 fits a
    // 32-bit int while ten digits may not; leading zeros count too.
    std::size_t digits = argument.size() > 0 && (argument[0] == '-' || argument[0] == '+') ? 1 : 0;
    if (digits == argument.size() || argument.size() - digits > 9) return false;
    for (std::size_t i = digits; i < argument.size(); ++i) {
        if (argument[i] < '0' || argument[i] > '9') return false;
    }
    level = prelta::ParseDecimal(argument);
    return true;
}

// The file's bytes (C stdio, which needs no threading runtime on Windows);
// false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& text)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
        text.append(buffer, got);
    }
    // fread gives 0 at the end of the file and on an error alike; only ferror tells them apart.
    const bool read = std::ferror(file) == 0;
    std::fclose(file);
    return read;
}

// Replaces the file's bytes with text, in place; false when that failed.
bool WriteWholeFile(const std::string& path, const std::string& text)
{
    // Opening with "wb" empties the file at once, so the new text must be complete by then.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose comes first in the condition so that the file is closed even after a short write; its
    // own result counts because buffered bytes may fail to reach the file only then.
    return std::fclose(file) == 0 && written;
}

// What a running host does with the level now in the file.
std::string FollowingText(const LevelSetting& setting)
{
    // Must be asked first: an added key also leaves "1" in reloadValue, but a host already running
    // started without it.
    if (!setting.reloadWasSet) {
        return "TraceReload=1 added: a host started from now on follows the file; one that is "
               "running now started without it and keeps its level until it restarts\n";
    }
    if (prelta::IsSwitchOn(setting.reloadValue)) {
        return "TraceReload=1: a running host follows the new level within about a second\n";
    }
    return "TraceReload is \"" + setting.reloadValue +
           "\", not 1: no running host follows the file; the level holds from the host's next "
           "start\n";
}

}  // namespace

int SetLevelCommand(char** arguments)
{
    int level = 0;
    if (!ParseLevel(arguments[0], level)) {
        std::fprintf(stderr, "preltatrace-check: --set-level takes a decimal level, not %s\n",
                     arguments[0]);
        return kCannotDo;
    }
    std::string folder;
    // The platform call counts along the whole command line, where the host's path is argument 3;
    // here the same path is arguments[1].
    if (!prelta::platform::ArgumentExecutableFolder(3, folder)) {
        std::fprintf(stderr, "preltatrace-check: the folder of %s is not there\n", arguments[1]);
        return kCannotDo;
    }
    const std::string path = prelta::ReadStartupSettings(folder).runInfoPath;
    const std::string shown = prelta::platform::DisplayText(path);
    const prelta::platform::PathFacts facts = prelta::platform::LookAtPath(path);
    // A missing file is allowed: text then stays empty, and the result is a new file of
    // [TraceSet], TraceLevel and TraceReload=1. A folder, or a file above the size limit, is
    // refused before anything is written.
    if (facts.kind != prelta::platform::PathKind::kNothing &&
        (facts.kind != prelta::platform::PathKind::kFile || facts.size > prelta::kMaxIniFileSize)) {
        std::fprintf(stderr, "preltatrace-check: %s is not a RunInfo.ini the library reads\n",
                     shown.c_str());
        return kCannotDo;
    }
    std::string text;
    if (facts.kind == prelta::platform::PathKind::kFile && !ReadWholeFile(path, text)) {
        std::fprintf(stderr, "preltatrace-check: cannot read %s\n", shown.c_str());
        return kCannotDo;
    }
    const LevelSetting setting = SetTraceLevelInText(text, level);
    // Written in place, as the profile functions write: a host that reads the
    // file meanwhile finds it empty or changing and reads it at a later look.
    const bool written = WriteWholeFile(path, setting.text);
    // Read with the function that gave the path, so the check covers what a starting host would
    // get and not just that the bytes were written.
    const prelta::StartupSettings readBack = prelta::ReadStartupSettings(folder);
    if (!written || readBack.traceLevel != level) {
        std::fprintf(stderr, "preltatrace-check: cannot write %s\n", shown.c_str());
        return kCannotDo;
    }
    std::string report = "RunInfo.ini: " + shown + "\n";
    // facts dates from before the write, so it still tells whether the file was there.
    report += facts.kind == prelta::platform::PathKind::kNothing ? "  created\n" : "";
    report += "TraceLevel=" + std::to_string(level) + " written (was " +
              (setting.levelWasSet ? "\"" + setting.previousLevel + "\"" : "absent") + ")\n";
    report += FollowingText(setting);
    prelta::platform::WriteOutput(report);
    return kDone;
}
