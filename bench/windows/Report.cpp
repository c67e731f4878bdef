/*
 * Turns the samples of a run into Markdown tables on standard output, followed by the spread of
 * the repetitions and a verdict on the targets. Each table looks its figures up by way name
 * through MedianOf, and the optional it returns travels through Ratio and Format, so a way that
 * was not run shows as a dash instead of stopping the report. The names here must match those
 * given to the ways letter for letter, since a misspelt one also ends as a dash.
 */
#include "Report.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <optional>

namespace winbench {

namespace {

using Results = std::map<std::string, std::vector<double>>;
using Table = std::vector<std::vector<std::string>>;

// A name without results gives nullopt and not 0, so that a missing way can't pass for an
// immeasurably fast one.
std::optional<double> MedianOf(const Results& results, const std::string& name)
{
    const auto found = results.find(name);
    if (found == results.end()) return std::nullopt;
    return Median(found->second);
}

std::string Format(std::optional<double> value, bool ratio = false)
{
    if (!value) return "-";
    char text[32];
    std::snprintf(text, sizeof text, (ratio || *value < 100) ? "%.2f" : "%.0f", *value);
    return text;
}

// A missing operand or a zero divisor gives no ratio, which prints as a dash rather than as inf.
std::optional<double> Ratio(std::optional<double> a, std::optional<double> b)
{
    if (!a || !b || *b == 0) return std::nullopt;
    return *a / *b;
}

// Markdown, the first column to the left and the others to the right.
void PrintTable(const Table& table)
{
    // The first row sets the number of columns: the table must have that row, and no later row may
    // be longer, or widths is indexed past its end. Shorter rows are allowed.
    std::vector<std::size_t> widths(table[0].size(), 0);
    for (const auto& row : table) {
        for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
    }
    for (std::size_t r = 0; r < table.size(); ++r) {
        std::string line = "|";
        for (std::size_t i = 0; i < table[r].size(); ++i) {
            // Padding counts bytes, so cells line up as long as their text is ASCII.
            const std::string pad(widths[i] - table[r][i].size(), ' ');
            line += " " + (i == 0 ? table[r][i] + pad : pad + table[r][i]) + " |";
        }
        std::cout << line << "\n";
        if (r == 0) {
            line = "|";
            // Two dashes more than the width cover the spaces that stand on both sides of a cell.
            for (std::size_t width : widths) line += std::string(width + 2, '-') + "|";
            std::cout << line << "\n";
        }
    }
}

// Each entry is both a column heading and the part of a result name after the slash, so renaming
// one here also changes what is looked up.
const std::vector<std::string> kFloorWays = {
    "WriteFile",       "WriteFile+switch",    "WriteFile append+switch",
    "WriteFile+CS",    "WriteFile+CS+switch", "WriteFile append+CS+switch",
    "WriteFile+mutex", "fwrite+fflush",       "empty call"};

// Each case's floor. For a written record the floor that does what the DLL
// must: a handle that may only append, and a new file every 3000 lines; and
// beside it the same with a write handle, and the write handle without the
// switches.
struct Case {
    std::string label;
    // The part of the result names before the slash, shared by the DLL's way and its floors:
    // written_1t with WriteFile gives written_1t/WriteFile.
    std::string name;
    std::string floor;
    // Empty, like the next field, for the dropped cases, where no file is written and no such
    // ratio exists.
    std::string writeHandleFloor;
    std::string floorWithoutSwitches;
};

// PrintTargets takes the first two entries by position, so the written cases must stay in front.
const std::vector<Case> kCases = {
    {"written, 1 thread", "written_1t", "WriteFile append+switch", "WriteFile+switch", "WriteFile"},
    {"written, 4 threads (total)", "written_4t", "WriteFile append+CS+switch",
     "WriteFile+CS+switch", "WriteFile+CS"},
    {"dropped, 1 thread", "dropped_1t", "empty call", "", ""},
    {"dropped, 4 threads + 1 writer, per call", "dropped_4t_busy", "empty call", "", ""},
};

// Divides the DLL's median by the floor's, so 1.25 means a quarter slower than the floor. An empty
// floor name stands for no comparison and gives no value.
std::optional<double> ToFloor(const Results& results, const Case& c, const std::string& floor)
{
    if (floor.empty()) return std::nullopt;
    return Ratio(MedianOf(results, c.name + "/PreltaTrace"),
                 MedianOf(results, c.name + "/" + floor));
}

void PrintRecordTable(const Results& results)
{
    Table table{{"case (ns/record)"}};
    // The heading row grows in the same order in which each case's row is filled below; a column
    // added to one must be added to the other at the same place.
    for (const std::string& way : kFloorWays) table[0].push_back(way);
    for (const char* column : {"PreltaTrace", "PT/floor", "floor", "PT/write handle+switch",
                               "PT/write handle, no switch"}) {
        table[0].push_back(column);
    }
    for (const Case& c : kCases) {
        std::vector<std::string> row{c.label};
        // Not every floor runs in every case. Plain WriteFile, for example, has no way with 4
        // threads, so its cell there is a dash.
        for (const std::string& way : kFloorWays)
            row.push_back(Format(MedianOf(results, c.name + "/" + way)));
        row.push_back(Format(MedianOf(results, c.name + "/PreltaTrace")));
        row.push_back(Format(ToFloor(results, c, c.floor), true));
        row.push_back(c.floor);
        row.push_back(Format(ToFloor(results, c, c.writeHandleFloor), true));
        row.push_back(Format(ToFloor(results, c, c.floorWithoutSwitches), true));
        table.push_back(row);
    }
    PrintTable(table);
}

// One switch timed apart, each call timed, and the opens a switch could make.
void PrintSwitchTable(const Results& results)
{
    Table table{
        {"switch, 1 thread", "us/switch", "ns/record of a file", "ns per other record, timed"}};
    const auto micro = [](std::optional<double> ns) {
        return ns ? std::optional<double>(*ns / 1000) : ns;
    };
    // Spreads one switch over the 3000 records of a full file: a switch of 300000 ns is 300 us and
    // adds 100 ns to each record.
    const auto perRecord = [](std::optional<double> ns) {
        return ns ? std::optional<double>(*ns / 3000) : ns;
    };
    for (const auto& [label, name] : std::vector<std::pair<std::string, std::string>>{
             {"floor: CloseHandle + CreateFileW (CREATE_ALWAYS), append-only",
              "apart/WriteFile append+switch"},
             {"PreltaTrace", "apart/PreltaTrace"}}) {
        // A way measured apart reports under its name plus a key, here switch and record, so one
        // way fills two lookups.
        const std::optional<double> ns = MedianOf(results, name + "/switch");
        table.push_back({label, Format(micro(ns), true), Format(perRecord(ns), true),
                         Format(MedianOf(results, name + "/record"))});
    }
    for (const auto& [name, values] : results) {
        // Searching backwards from position 0 can match nowhere but at the start, which makes this
        // a test for the prefix. The substr(5) below then cuts those five characters off. The rows
        // come in the order of their names, as the map is sorted.
        if (name.rfind("open/", 0) != 0) continue;
        const std::optional<double> ns = MedianOf(results, name);
        table.push_back({name.substr(5) + " + CloseHandle, a new file", Format(micro(ns), true),
                         Format(perRecord(ns), true), "-"});
    }
    PrintTable(table);
}

// Two comparisons under one heading: the same text with the host's bytes and as UTF-8, then the
// stamp to the second against the one in milliseconds. The plain written_1t way is the base in
// both, so its median appears twice.
void PrintEncodingTable(const Results& results)
{
    Table table{{"TraceEncoding=UTF-8, written, 1 thread (ns/record)", "host bytes", "UTF-8",
                 "UTF-8/host"}};
    for (const auto& [label, name] : std::vector<std::pair<std::string, std::string>>{
             {"ASCII sample", "written_1t"}, {"code page 1252 text", "written_1t_cp1252"}}) {
        const std::optional<double> host = MedianOf(results, name + "/PreltaTrace");
        const std::optional<double> utf8 = MedianOf(results, name + "/PreltaTrace UTF-8");
        table.push_back({label, Format(host), Format(utf8), Format(Ratio(utf8, host), true)});
    }
    PrintTable(table);
    std::cout << "\n";
    const std::optional<double> seconds = MedianOf(results, "written_1t/PreltaTrace");
    const std::optional<double> milliseconds = MedianOf(results, "written_1t/PreltaTrace ms");
    PrintTable({{"TraceTime=ms, written, 1 thread (ns/record)", "to the second", "ms", "ms/second"},
                {"sample record", Format(seconds), Format(milliseconds),
                 Format(Ratio(milliseconds, seconds), true)}});
}

// The written and dropped sample through a variant of the DLL's way (the
// way's name and suffix), against the way itself.
void PrintVariantTable(const Results& results, const std::vector<std::string>& header,
                       const std::string& suffix)
{
    Table table{header};
    for (const auto& [label, name] : std::vector<std::pair<std::string, std::string>>{
             {"written", "written_1t"}, {"dropped", "dropped_1t"}}) {
        const std::optional<double> plain = MedianOf(results, name + "/PreltaTrace");
        const std::optional<double> variant = MedianOf(results, name + "/PreltaTrace" + suffix);
        table.push_back(
            {label, Format(plain), Format(variant), Format(Ratio(variant, plain), true)});
    }
    PrintTable(table);
}

// Both tables use the plain way as the base. The suffixes begin with a space because they are
// glued straight to the way's name, giving written_1t/PreltaTrace reload.
void PrintReloadTable(const Results& results)
{
    PrintVariantTable(results,
                      {"TraceReload=1, 1 thread (ns/record)", "without the key", "TraceReload=1",
                       "reload/without"},
                      " reload");
    std::cout << "\n";
    PrintVariantTable(
        results, {"C function, 1 thread (ns/record)", "Traceout", "prelta_traceout", "C/Traceout"},
        " C");
}

void PrintPieceTable(const Results& results)
{
    const std::vector<std::pair<std::string, std::string>> pieces = {
        {"EnterCriticalSection + LeaveCriticalSection", "piece/CRITICAL_SECTION"},
        {"WaitForSingleObject + ReleaseMutex (kernel mutex)", "piece/kernel mutex"},
        {"time() of the C runtime", "piece/time()"},
        {"GetSystemTimeAsFileTime (the DLL's clock)", "piece/GetSystemTimeAsFileTime"},
        {"GetSystemTimePreciseAsFileTime (with TraceTime=ms, from Windows 8)",
         "piece/GetSystemTimePreciseAsFileTime"},
        {"MultiByteToWideChar + WideCharToMultiByte of the 1252 text (UTF-8 mode)",
         "piece/ANSI to UTF-8"},
        {"CreateFile (truncating) + CloseHandle", "piece/CreateFile"},
    };
    Table table{{"piece, 1 thread (ns/call)", "median"}};
    for (const auto& [label, name] : pieces)
        table.push_back({label, Format(MedianOf(results, name))});
    PrintTable(table);
}

// What appending costs: a record's WriteFile and a file switch, each through a
// write handle and through an append-only one, and the DLL's own switch.
void PrintAppendTable(const Results& results)
{
    // The order matters: rows 0 and 2 are the bases of the ratios, the first for the two writes
    // and the second for the three switches.
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"WriteFile of a record, write handle", "written_1t/WriteFile"},
        {"WriteFile of a record, append-only handle", "written_1t/WriteFile append"},
        {"CloseHandle + CreateFileW(CREATE_ALWAYS), write handle", "switch/CreateFileW write"},
        {"CloseHandle + CreateFileW(CREATE_ALWAYS), append-only handle",
         "switch/CreateFileW append"},
        {"PreltaTrace switch (SetOutFilePath: close, open emptied)", "switch/PreltaTrace"},
    };
    const std::optional<double> writeFloor = MedianOf(results, rows[0].second);
    const std::optional<double> switchFloor = MedianOf(results, rows[2].second);
    Table table{{"append mode, 1 thread (ns/call)", "median", "/ write handle"}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::optional<double> value = MedianOf(results, rows[i].second);
        // A base row is divided by itself and shows 1.00. An append-only write of 1100 ns against
        // 1000 ns with a write handle shows 1.10.
        table.push_back({rows[i].first, Format(value),
                         Format(Ratio(value, i < 2 ? writeFloor : switchFloor), true)});
    }
    PrintTable(table);
}

// How much the repetitions of one way differ: (max - min) / median.
void PrintSpread(const Results& results, const Settings& settings)
{
    std::vector<double> spreads;
    std::string widest;
    // Below any possible spread, so that the first way is taken even when all its repetitions were
    // equal.
    double widestSpread = -1;
    for (const auto& [name, values] : results) {
        const auto [low, high] = std::minmax_element(values.begin(), values.end());
        // Repetitions of 90, 100 and 120 ns give (120 - 90) / 100, printed as 30 %. The vectors
        // hold at least one value, because an entry is created when its first figure is added.
        const double spread = (*high - *low) / Median(values);
        spreads.push_back(spread);
        if (spread > widestSpread) widestSpread = spread, widest = name;
    }
    std::printf(
        "%d repetitions of every way in random order, each at least %.2f s; medians. "
        "Spread of one way's repetitions ((max - min) / median): median %.0f %%, widest %.0f %% "
        "(%s).\n",
        settings.repetitions, settings.minSeconds, 100 * Median(spreads), 100 * widestSpread,
        widest.c_str());
}

// The written record against the floors that append and switch files as the
// DLL must, and against those that switch with a write handle.
void PrintTargets(const Results& results)
{
    struct Target {
        // A reference into kCases, which lives as long as the program, so nothing is copied.
        const Case& c;
        double most;
    };
    // With one thread the DLL may take a tenth more than the floor, with four it must be no
    // slower.
    const Target targets[] = {{kCases[0], 1.10}, {kCases[1], 1.0}};
    for (const bool appending : {true, false}) {
        std::cout << "Targets, PreltaTrace / floor "
                  << (appending ? "appending" : "with a write handle") << ", with switches:";
        for (const Target& target : targets) {
            const std::optional<double> ratio =
                ToFloor(results, target.c, appending ? target.c.floor : target.c.writeHandleFloor);
            // The verdict uses the unrounded ratio: 1.104 prints as 1.10 against a limit of 1.10
            // and still counts as missed. A ratio that could not be formed gets a question mark,
            // not a miss.
            std::cout << "  " << target.c.name << " " << Format(ratio, true)
                      << " <= " << Format(target.most, true) << " "
                      << (!ratio ? "?" : (*ratio <= target.most ? "met" : "MISSED")) << ";";
        }
        std::cout << "\n";
    }
}

}  // namespace

// The blank lines between the tables are needed, since Markdown would otherwise run two tables
// together.
void PrintReport(const Results& results, const Settings& settings)
{
    PrintRecordTable(results);
    std::cout << "\n";
    PrintSwitchTable(results);
    std::cout << "\n";
    PrintEncodingTable(results);
    std::cout << "\n";
    PrintReloadTable(results);
    std::cout << "\n";
    PrintPieceTable(results);
    std::cout << "\n";
    PrintAppendTable(results);
    std::cout << "\n";
    PrintSpread(results, settings);
    PrintTargets(results);
}

}  // namespace winbench
