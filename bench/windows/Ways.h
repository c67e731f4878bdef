#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "Harness.h"
#include "SampleRecord.h"
#include "TraceFolder.h"

class CPreltaTrace;

// The ways of writing a record that the trace DLL is measured against, and
// the DLL itself through its public interface, as a host calls it.
namespace winbench {

using bench::kDroppedLevel;
using bench::kWrittenLevel;
using bench::Record;

const Record& SampleRecord();

// SampleRecord's line as the DLL writes it, stamped with the current local
// time: 81 bytes with its CR LF.
std::string SampleLine();

// The DLL itself is started by each of its ways (TraceStart.h).
struct Subject {
    TraceFolder* traceFolder;           // where the DLL's files go, emptied between samples
    std::filesystem::path floorFolder;  // where the floors' files go
};

// Written and dropped records on 1 and 4 threads; names are "case/way".
std::vector<Way> RecordWays(const Subject& subject);

// File switches: per call, the DLL closing its file and emptying it anew
// (SetOutFilePath), against CloseHandle and CreateFileW(CREATE_ALWAYS) of a
// write handle and of an append-only handle; a switch timed apart within a
// run of records, the DLL's against the floor's (ns per switch, and per other
// record); and the opens a switch could make (ns per open and close of a new
// file).
std::vector<Way> SwitchWays(const Subject& subject);

// The pieces a record's cost is made of, per call: a lock pair, the clock, and
// the truncating open and the close of a file switch (one per 3000 records).
std::vector<Way> PieceWays(const std::filesystem::path& floorFolder);

}  // namespace winbench
