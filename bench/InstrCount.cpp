// Writes a fixed number of records one way, for counting instructions under
// callgrind. Usage: preltatrace_instr_count WAY COUNT, WAY one of floor, spdlog,
// preltatrace, dropped, reload and reload-dropped (TraceReload=1), and for
// TraceEncoding=UTF-8 against the host's bytes:
// utf8 (the sample), utf8-text and utf8-text-utf8 (a text of UTF-8 beyond
// ASCII), cp1252-text and cp1252-text-utf8 (a text in code page 1252); and
// the macro PRELTA_WARN, which passes this file's name without its folders,
// against macro-full-path, the same macro passing __FILE__ itself; and
// through the Unicode entries: utf16 and utf16-text (the sample and the text
// of UTF-8, in UTF-16, through prelta_traceout_utf16_n), utf16-text-utf8 (that
// text in UTF-8 mode), declared-utf8-text (the text through TraceoutUtf8).
// Two runs with different counts give the instructions per record as the
// difference of their totals over the difference of their counts.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Baselines.h"
#include "PreltaTrace.h"
#include "PreltaTraceC.h"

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

void TraceUtf16(long count, const char* settings, const char* text = nullptr)
{
    bench::TraceObjectWith(settings);
    const bench::Record& record = bench::SampleRecord();
    const auto tag = bench::Utf16Of(record.tag);
    const auto sourceFile = bench::Utf16Of(record.sourceFile);
    const auto utf16Text = bench::Utf16Of(text != nullptr ? text : record.text);
    for (long i = 0; i < count; ++i) {
        prelta_traceout_utf16_n(bench::kWrittenLevel, tag.data(), tag.size(), sourceFile.data(),
                                sourceFile.size(), record.line, utf16Text.data(), utf16Text.size());
    }
}

void TraceDeclaredUtf8(long count, const char* text)
{
    CPreltaTrace* trace = bench::TraceObjectWith(bench::kHostBytesSettings);
    const bench::Record& record = bench::SampleRecord();
    const std::string utf8Text = text;
    for (long i = 0; i < count; ++i) {
        trace->TraceoutUtf8(bench::kWrittenLevel, record.tag, record.sourceFile, record.line,
                            utf8Text);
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
    } else if (std::strcmp(way, "reload") == 0) {
        Trace(count, bench::kWrittenLevel, bench::kReloadSettings);
    } else if (std::strcmp(way, "reload-dropped") == 0) {
        Trace(count, bench::kDroppedLevel, bench::kReloadSettings);
    } else if (std::strcmp(way, "ms") == 0) {
        Trace(count, bench::kWrittenLevel, bench::kMillisecondSettings);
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
    } else if (std::strcmp(way, "utf16") == 0) {
        TraceUtf16(count, bench::kHostBytesSettings);
    } else if (std::strcmp(way, "utf16-text") == 0) {
        TraceUtf16(count, bench::kHostBytesSettings, bench::kUtf8Text);
    } else if (std::strcmp(way, "utf16-text-utf8") == 0) {
        TraceUtf16(count, bench::kUtf8Settings, bench::kUtf8Text);
    } else if (std::strcmp(way, "declared-utf8-text") == 0) {
        TraceDeclaredUtf8(count, bench::kUtf8Text);
    } else {
        std::fprintf(stderr, "unknown way: %s\n", way);
        return 2;
    }
    return 0;
}
