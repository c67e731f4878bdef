#pragma once

#include <spdlog/spdlog.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "BenchSupport.h"

// The ways of writing a record that the trace library is measured against.
namespace bench {

// The floor: a file written by write(2), one call per ready-made line.
int OpenFloorFile(const std::filesystem::path& path);
bool WriteFloorLine(int file, const std::string& line);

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
