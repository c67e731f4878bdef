#pragma once

#include <string>
#include <string_view>
#include <vector>

// What RunInfo.ini's text holds, line by line, as the library's lookup reads
// it: the section headers, and the entries and other lines of the first
// [TraceSet] section (the only one the lookup searches). Lines are numbered
// from 1; CR LF, LF and CR each end one.
struct RunInfoScan {
    struct Section {
        std::string name;
        int line;
    };
    struct Entry {
        std::string name;
        std::string value;  // as the lookup returns it
        int line;
    };
    struct OtherLine {
        std::string text;  // trimmed, not empty, not starting with ";" or "#"
        int line;
    };
    bool byteOrderMark = false;
    bool firstLineIsSection = false;
    std::vector<Section> sections;
    bool hasTraceSet = false;
    std::vector<Entry> entries;
    std::vector<OtherLine> otherLines;
};

RunInfoScan ScanRunInfo(std::string_view text);

// The entry whose value the lookup returns for key (the first of that name,
// without regard to case); null when there is none.
const RunInfoScan::Entry* EntryRead(const RunInfoScan& scan, const char* key);
