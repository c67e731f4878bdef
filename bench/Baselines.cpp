/*
 * Puts records on disk in ways that serve as yardsticks: raw write(2) of finished lines, stream
 * formatting, and a spdlog logger. SwitchingFloorFile builds on the two raw functions, counting
 * lines and swapping its descriptor when a file is full. It takes no lock, so threads sharing one
 * must serialise their calls to Write.
 */
#include "Baselines.h"

#include <fcntl.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <iomanip>
#include <utility>

#include "PreltaTrace.h"

namespace bench {

int OpenFloorFile(const std::filesystem::path& path, bool appending)
{
    return open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (appending ? O_APPEND : 0),
                0644);
}

bool WriteFloorLine(int file, const std::string& line)
{
    // A short write counts as failure just as -1 does; the remainder is not retried.
    return write(file, line.data(), line.size()) == static_cast<ssize_t>(line.size());
}

SwitchingFloorFile::SwitchingFloorFile(std::filesystem::path folder) : _folder(std::move(folder))
{
    std::error_code ignored;
    std::filesystem::remove_all(_folder, ignored);
    std::filesystem::create_directories(_folder);
    OpenNext();
}

SwitchingFloorFile::~SwitchingFloorFile()
{
    if (_file >= 0) close(_file);
}

bool SwitchingFloorFile::Write(const std::string& line)
{
    // Testing before the write delays the switch until a further line arrives: with a limit of
    // 3000, calls 1 to 3000 fill one file and call 3001 opens the next.
    if (_lines == CPreltaTrace::FILE_MAX_RECORD_COUNT) OpenNext();
    ++_lines;
    return WriteFloorLine(_file, line);
}

// The next file's name is built as the library builds its own: a path and a
// number, once per switch.
void SwitchingFloorFile::OpenNext()
{
    // Shared by all objects, so a name is not reused when a later object starts on the same
    // folder.
    static std::atomic<unsigned> serial{0};
    if (_file >= 0) close(_file);
    char name[32];
    std::snprintf(name, sizeof name, "floor_%X.txt", serial++);
    _file = OpenFloorFile(_folder / name, true);
    _lines = 0;
}

void StreamRecord(std::ofstream& out, const char* levelName, const Record& record)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole
    // name.
    const std::string fileName = record.sourceFile.substr(record.sourceFile.find_last_of('/') + 1);
    out << '[' << std::setfill('0') << std::setw(4) << local.tm_year + 1900 << '-' << std::setw(2)
        << local.tm_mon + 1 << '-' << std::setw(2) << local.tm_mday << ' ' << std::setw(2)
        << local.tm_hour << ':' << std::setw(2) << local.tm_min << ':' << std::setw(2)
        << local.tm_sec << "] " << levelName << ' ' << record.tag << ' ' << fileName << "(line "
        << record.line << "):  " << record.text << '\n'
        << std::flush;
}

std::shared_ptr<spdlog::logger> MakeSpdlogLogger(const std::filesystem::path& path)
{
    auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(path.string(), true);
    auto logger = std::make_shared<spdlog::logger>(SampleRecord().tag, sink);
    logger->set_pattern("[%Y-%m-%d %H:%M:%S] WARN %n %s(line %#):  %v");
    logger->set_level(spdlog::level::warn);
    // Trace is the lowest level, so each record that passes the warn filter is flushed.
    logger->flush_on(spdlog::level::trace);
    return logger;
}

}  // namespace bench
