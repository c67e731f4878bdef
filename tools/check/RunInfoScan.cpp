/*
 * Goes through the ini text once, with NextIniLine taking one line at a time off the front, and
 * sorts what it finds into headers, entries and other lines with their numbers. Headers are kept
 * from the whole text, entries and other lines just from the first [TraceSet] section. EntryRead
 * then searches the collected entries, so it needs a finished scan.
 */
#include "RunInfoScan.h"

#include "config/IniText.h"
#include "text/AsciiSpace.h"

using prelta::IniLine;

namespace {

const char kSection[] = "TraceSet";

// The text of a line that is neither a header nor an entry, trimmed.
std::string_view TrimmedLine(std::string_view line)
{
    while (!line.empty() && prelta::IsAsciiSpace(line.front())) line.remove_prefix(1);
    while (!line.empty() && prelta::IsAsciiSpace(line.back())) line.remove_suffix(1);
    return line;
}

// The line NextIniLine splits off text, as text.
std::string_view LineText(std::string_view before, std::string_view after)
{
    // NextIniLine shortens the text from the front, so the difference in size is what it took: 20
    // characters before and 12 after give the first 8.
    return TrimmedLine(before.substr(0, before.size() - after.size()));
}

bool LooksLikeComment(std::string_view line)
{
    // front() needs a line that is not empty; the caller tests that first.
    return line.front() == ';' || line.front() == '#';
}

}  // namespace

RunInfoScan ScanRunInfo(std::string_view text)
{
    RunInfoScan scan;
    const std::string_view body = prelta::WithoutByteOrderMark(text);
    scan.byteOrderMark = body.size() != text.size();
    text = body;
    // Moves forward only, so once any header has ended the section, a second [TraceSet] does not
    // open it again.
    enum { kBefore, kInside, kAfter } traceSet = kBefore;
    for (int number = 1; !text.empty(); ++number) {
        const std::string_view before = text;
        const IniLine line = prelta::NextIniLine(text);
        if (line.kind == IniLine::Kind::kSection) {
            scan.sections.push_back({std::string(line.name), number});
            if (number == 1) scan.firstLineIsSection = true;
            if (traceSet == kInside) {
                traceSet = kAfter;
            } else if (traceSet == kBefore && prelta::EqualsIgnoringCase(line.name, kSection)) {
                traceSet = kInside;
                scan.hasTraceSet = true;
            }
            continue;
        }
        if (traceSet != kInside) continue;
        if (line.kind == IniLine::Kind::kEntry) {
            scan.entries.push_back(
                {std::string(line.name), prelta::IniValueAsReturned(line.value), number});
            continue;
        }
        const std::string_view other = LineText(before, text);
        if (!other.empty() && !LooksLikeComment(other)) {
            scan.otherLines.push_back({std::string(other), number});
        }
    }
    return scan;
}

const RunInfoScan::Entry* EntryRead(const RunInfoScan& scan, const char* key)
{
    for (const RunInfoScan::Entry& entry : scan.entries) {
        // Points into scan.entries, so it holds only while the scan lives unchanged;
        // RunInfoWarnings compares this address to tell duplicates apart.
        if (prelta::EqualsIgnoringCase(entry.name, key)) return &entry;
    }
    return nullptr;
}
