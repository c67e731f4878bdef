#pragma once

#include <string>

// The record every benchmark writes, on Linux and on Windows alike, and the
// levels at which the library's default level 3 writes or drops it.
namespace bench {

constexpr int kWrittenLevel = 3;  // WARN, passes the library's default level 3
constexpr int kDroppedLevel = 4;  // INFO, dropped by it

struct Record {
    std::string tag;
    std::string sourceFile;
    int line;
    std::string text;
};

// A text of the sample's length with letters beyond ASCII ("Größe geleert; 17
// Einträge"), as UTF-8 and in code page 1252, for the costs of
// TraceEncoding=UTF-8: checking UTF-8, repairing text that is not UTF-8, and
// on Windows converting from the ANSI code page.
constexpr char kUtf8Text[] =
    "Gr\xC3\xB6\xC3\x9F"
    "e geleert; 17 Eintr\xC3\xA4ge";
constexpr char kCp1252Text[] =
    "Gr\xF6\xDF"
    "e geleert; 17 Eintr\xE4ge";

// The [TraceSet] settings of RunInfo.ini for the host's bytes, for UTF-8 and
// for time stamps to the millisecond.
constexpr char kHostBytesSettings[] = "";
constexpr char kUtf8Settings[] = "TraceEncoding=UTF-8\n";
constexpr char kMillisecondSettings[] = "TraceTime=ms\n";
// The level followed from RunInfo.ini while the host runs.
constexpr char kReloadSettings[] = "TraceReload=1\n";
// No file emptied, the folder kept to a few files of the sequence.
constexpr char kKeepRunsSettings[] = "TraceKeepRuns=1\nTraceMaxFiles=8\n";

}  // namespace bench
