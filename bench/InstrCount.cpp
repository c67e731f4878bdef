// Writes a fixed number of records one way, for counting instructions under
// callgrind. Usage: preltatrace_instr_count WAY COUNT, WAY one of floor, spdlog,
// preltatrace, dropped, and for TraceEncoding=UTF-8 against the host's bytes:
// utf8 (the sample), utf8-text and utf8-text-utf8 (a text of UTF-8 beyond
// ASCII), cp1252-text and cp1252-text-utf8 (a text in code page 1252); and
// the macro PRELTA_WARN, which passes this file's name without its folders,
// against macro-full-path, the same macro passing __FILE__ itself.
// Two runs with different counts give the instructions per record as the
// difference of their totals over the difference of their counts.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Baselines.h"
#include "PreltaTrace.h"

namespace {

void WriteFloor(long count)
{
    const int file = bench::OpenFloorFile(bench::ScratchFolder() / "floor.txt");
    const std::string line = bench::SampleLine();
    for (long i = 0; i < count; ++i) bench::WriteFloorLine(file, line);
    close(file);
}

void WriteSpdlog(long count)
{
    auto logger = bench::MakeSpdlogLogger(bench::ScratchFolder() / "spdlog.txt");
    for (long i = 0; i < count; ++i) {
        bench::SpdlogRecord(*logger, spdlog::level::warn, bench::SampleRecord());
    }
}

void Trace(long count, int level, const char* settings = bench::kHostBytesSettings,
           const char* text = nullptr)
{
    CPreltaTrace* trace = bench::TraceObjectWith(settings);
    bench::Record record = bench::SampleRecord();
    if (text != nullptr) record.text = text;
    for (long i = 0; i < count; ++i) {
        trace->Traceout(level, record.tag, record.sourceFile, record.line, record.text);
    }
}

// PRELTA_TRACE as it was before it cut __FILE__: the full path the compiler
// wrote, for the library to cut at each record.
#define TRACE_WITH_FULL_PATH(level, tag, text)                                                \
  do {                                                                                        \
    CPreltaTrace* const preltaTraceObject_ = CPreltaTrace::instance(std::string());           \
    const int preltaTraceLevel_ = (level);                                                    \
    if (preltaTraceLevel_ != 0 && preltaTraceLevel_ <= preltaTraceObject_->GetTraceLevel()) { \
      preltaTraceObject_->Traceout(preltaTraceLevel_, (tag), __FILE__, __LINE__, (text));     \
    }                                                                                         \
  } while (0)

void TraceWithMacro(long count, bool fullPath)
{
    bench::TraceObjectWith(bench::kHostBytesSettings);
    const bench::Record record = bench::SampleRecord();
    for (long i = 0; i < count; ++i) {
        if (fullPath) {
            TRACE_WITH_FULL_PATH(bench::kWrittenLevel, record.tag, record.text);
        } else {
            PRELTA_TRACE(bench::kWrittenLevel, record.tag, record.text);
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s WAY COUNT\n", argv[0]);
        return 2;
    }
    const char* way = argv[1];
    const long count = std::atol(argv[2]);
    bench::TraceObject();  // the same start-up cost in every run
    if (std::strcmp(way, "floor") == 0) {
        WriteFloor(count);
    } else if (std::strcmp(way, "spdlog") == 0) {
        WriteSpdlog(count);
    } else if (std::strcmp(way, "preltatrace") == 0) {
        Trace(count, bench::kWrittenLevel);
    } else if (std::strcmp(way, "dropped") == 0) {
        Trace(count, bench::kDroppedLevel);
    } else if (std::strcmp(way, "utf8") == 0) {
        Trace(count, bench::kWrittenLevel, bench::kUtf8Settings);
    } else if (std::strcmp(way, "utf8-text") == 0) {
        Trace(count, bench::kWrittenLevel, bench::kHostBytesSettings, bench::kUtf8Text);
    } else if (std::strcmp(way, "utf8-text-utf8") == 0) {
        Trace(count, bench::kWrittenLevel, bench::kUtf8Settings, bench::kUtf8Text);
    } else if (std::strcmp(way, "cp1252-text") == 0) {
        Trace(count, bench::kWrittenLevel, bench::kHostBytesSettings, bench::kCp1252Text);
    } else if (std::strcmp(way, "cp1252-text-utf8") == 0) {
        Trace(count, bench::kWrittenLevel, bench::kUtf8Settings, bench::kCp1252Text);
    } else if (std::strcmp(way, "macro") == 0) {
        TraceWithMacro(count, false);
    } else if (std::strcmp(way, "macro-full-path") == 0) {
        TraceWithMacro(count, true);
    } else {
        std::fprintf(stderr, "unknown way: %s\n", way);
        return 2;
    }
    return 0;
}
