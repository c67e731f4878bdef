#pragma once

#include <spdlog/spdlog.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "BenchSupport.h"

// The ways of writing a record that the trace library is measured against.
namespace bench {

// The floor: a file written by write(2), one call per ready-made line; opened
// emptied, and with appending set as the library opens its files.
int OpenFloorFile(const std::filesystem::path& path, bool appending = false);
bool WriteFloorLine(int file, const std::string& line);

// The floor with the file switch the library must make: after every
// FILE_MAX_RECORD_COUNT lines the full file is closed and a new one is created
// beside it, appending as the library's files do. Every file it opens is new,
// as the library's are in the benchmarks; the folder's earlier files are
// removed when it is made.
class SwitchingFloorFile
{
public:
    explicit SwitchingFloorFile(std::filesystem::path folder);
    ~SwitchingFloorFile();

    SwitchingFloorFile(const SwitchingFloorFile&) = delete;
    SwitchingFloorFile& operator=(const SwitchingFloorFile&) = delete;

    bool Write(const std::string& line);

private:
    void OpenNext();

    std::filesystem::path _folder;
    int _file = -1;
    int _lines = 0;
};

// The natural implementation: operator<< of every field, the local time per
// record, and a flush per record.
void StreamRecord(std::ofstream& out, const char* levelName, const Record& record);

// spdlog with the same durability (a flush after every record) and a pattern
// that gives the same line; the tag is the logger's name. Records below
// WARN are dropped.
std::shared_ptr<spdlog::logger> MakeSpdlogLogger(const std::filesystem::path& path);
// Inline, as a host's call of spdlog is: its level check is inlined there.
inline void SpdlogRecord(spdlog::logger& logger, spdlog::level::level_enum level,
                         const Record& record)
{
    logger.log(spdlog::source_loc{record.sourceFile.c_str(), record.line, ""}, level, record.text);
}

}  // namespace bench
