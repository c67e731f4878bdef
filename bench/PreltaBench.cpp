// CPreltaTrace::Traceout through the public interface, as a host calls it.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "BenchSupport.h"
#include "PreltaTrace.h"
#include "PreltaTraceC.h"
#include "SwitchCost.h"

namespace fs = std::filesystem;

namespace {

bench::BackgroundLoop backgroundWriter;

void Trace(CPreltaTrace* trace, int level, const bench::Record& record)
{
    trace->Traceout(level, record.tag, record.sourceFile, record.line, record.text);
}

// Removes the trace files of earlier runs, so that the disk holds only a few.
void RemoveOldTraceFiles(CPreltaTrace* trace)
{
    const fs::path current = trace->GetOutFilePath();
    for (const fs::directory_entry& entry : fs::directory_iterator(current.parent_path())) {
        if (entry.path() != current) fs::remove(entry.path());
    }
}

// The trace object writing the host's bytes, as every case but the UTF-8 ones
// measures it.
void StartHostBytes(const benchmark::State&)
{
    RemoveOldTraceFiles(bench::TraceObjectWith(bench::kHostBytesSettings));
}

void StartUtf8(const benchmark::State&)
{
    RemoveOldTraceFiles(bench::TraceObjectWith(bench::kUtf8Settings));
}

void StartReload(const benchmark::State&)
{
    RemoveOldTraceFiles(bench::TraceObjectWith(bench::kReloadSettings));
}

void StartMilliseconds(const benchmark::State&)
{
    RemoveOldTraceFiles(bench::TraceObjectWith(bench::kMillisecondSettings));
}

void StartKeepRuns(const benchmark::State&)
{
    RemoveOldTraceFiles(bench::TraceObjectWith(bench::kKeepRunsSettings));
}

void RemoveOldFilesAndStartWriter(const benchmark::State& state)
{
    StartHostBytes(state);
    backgroundWriter.Start(
        [] { Trace(bench::TraceObject(), bench::kWrittenLevel, bench::SampleRecord()); });
}

void StopWriter(const benchmark::State&)
{
    backgroundWriter.Stop();
}

void PreltaWritten(benchmark::State& state)
{
    CPreltaTrace* trace = bench::TraceObject();
    const bench::Record& record = bench::SampleRecord();
    for (auto _ : state) Trace(trace, bench::kWrittenLevel, record);
    state.SetItemsProcessed(state.iterations());
}

// The sample record with another text, in whichever mode the case's set-up
// started the object.
void PreltaWrittenText(benchmark::State& state, const char* text)
{
    CPreltaTrace* trace = bench::TraceObject();
    bench::Record record = bench::SampleRecord();
    record.text = text;
    for (auto _ : state) Trace(trace, bench::kWrittenLevel, record);
    state.SetItemsProcessed(state.iterations());
}

// The sample record, or it with another text, in UTF-16 through the C
// function a C# host calls, and as declared UTF-8 through the class.
void PreltaWrittenUtf16(benchmark::State& state, const char* text)
{
    bench::TraceObject();
    const bench::Record& record = bench::SampleRecord();
    const auto tag = bench::Utf16Of(record.tag);
    const auto sourceFile = bench::Utf16Of(record.sourceFile);
    const auto utf16Text = bench::Utf16Of(text != nullptr ? text : record.text);
    for (auto _ : state) {
        prelta_traceout_utf16_n(bench::kWrittenLevel, tag.data(), tag.size(), sourceFile.data(),
                                sourceFile.size(), record.line, utf16Text.data(), utf16Text.size());
    }
    state.SetItemsProcessed(state.iterations());
}

void PreltaWrittenDeclaredUtf8(benchmark::State& state, const char* text)
{
    CPreltaTrace* trace = bench::TraceObject();
    const bench::Record& record = bench::SampleRecord();
    const std::string utf8Text = text != nullptr ? text : record.text;
    for (auto _ : state) {
        trace->TraceoutUtf8(bench::kWrittenLevel, record.tag, record.sourceFile, record.line,
                            utf8Text);
    }
    state.SetItemsProcessed(state.iterations());
}

// The sample record through the C function a C host calls, written or
// dropped.
void PreltaThroughC(benchmark::State& state, int level)
{
    bench::TraceObject();
    const bench::Record& record = bench::SampleRecord();
    const char* const tag = record.tag.c_str();
    const char* const sourceFile = record.sourceFile.c_str();
    const char* const text = record.text.c_str();
    for (auto _ : state) prelta_traceout(level, tag, sourceFile, record.line, text);
    state.SetItemsProcessed(state.iterations());
}

void PreltaDropped(benchmark::State& state)
{
    CPreltaTrace* trace = bench::TraceObject();
    const bench::Record& record = bench::SampleRecord();
    for (auto _ : state) Trace(trace, bench::kDroppedLevel, record);
    state.SetItemsProcessed(state.iterations());
}

// What a file switch adds per record (bench/SwitchCost.h).
void PreltaSwitchCost(benchmark::State& state)
{
    CPreltaTrace* trace = bench::TraceObject();
    const bench::Record& record = bench::SampleRecord();
    // A new file: the count starts at 0, so every 3000th call from here switches.
    const fs::path folder = fs::path(trace->GetOutFilePath()).parent_path();
    trace->SetOutFilePath((folder / "switch_0.txt").string());
    bench::MeasureSwitchCost(state, [&] { Trace(trace, bench::kWrittenLevel, record); });
}

}  // namespace

BENCHMARK(PreltaWritten)->Name("written_1t/preltatrace")->Setup(StartHostBytes)->UseRealTime();
BENCHMARK(PreltaWritten)
    ->Name("written_4t/preltatrace")
    ->Setup(StartHostBytes)
    ->Threads(4)
    ->UseRealTime();
BENCHMARK(PreltaDropped)->Name("dropped_1t/preltatrace")->Setup(StartHostBytes)->UseRealTime();
BENCHMARK(PreltaDropped)
    ->Name("dropped_4t_busy/preltatrace")
    ->Setup(RemoveOldFilesAndStartWriter)
    ->Teardown(StopWriter)
    ->Threads(4)
    ->UseRealTime();
BENCHMARK(PreltaSwitchCost)
    ->Name("switch_1t/preltatrace")
    ->Setup(StartHostBytes)
    ->MinTime(1.0)
    ->UseRealTime();
// With TraceKeepRuns a switch lists the Log folder and creates the next file
// exclusively (with TraceMaxFiles, removes the oldest), against the emptying
// switch above, in the same run.
BENCHMARK(PreltaSwitchCost)
    ->Name("switch_1t/preltatrace_keep_runs")
    ->Setup(StartKeepRuns)
    ->MinTime(1.0)
    ->UseRealTime();

// TraceReload=1 against the same records without it: a look at the clock
// every so many dropped records, a test of the second on each written one.
BENCHMARK(PreltaWritten)->Name("written_1t/preltatrace_reload")->Setup(StartReload)->UseRealTime();
BENCHMARK(PreltaDropped)->Name("dropped_1t/preltatrace_reload")->Setup(StartReload)->UseRealTime();

// TraceEncoding=UTF-8 against the host's bytes: the ASCII sample (the check
// that finds nothing to do), a text of UTF-8 beyond ASCII (checked), and the
// same text in code page 1252, which is not UTF-8 (repaired).
BENCHMARK(PreltaWritten)->Name("written_1t/preltatrace_utf8")->Setup(StartUtf8)->UseRealTime();
BENCHMARK_CAPTURE(PreltaWrittenText, utf8, bench::kUtf8Text)
    ->Name("written_1t_utf8_text/preltatrace")
    ->Setup(StartHostBytes)
    ->UseRealTime();
BENCHMARK_CAPTURE(PreltaWrittenText, utf8, bench::kUtf8Text)
    ->Name("written_1t_utf8_text/preltatrace_utf8")
    ->Setup(StartUtf8)
    ->UseRealTime();
BENCHMARK_CAPTURE(PreltaWrittenText, cp1252, bench::kCp1252Text)
    ->Name("written_1t_cp1252_text/preltatrace")
    ->Setup(StartHostBytes)
    ->UseRealTime();
BENCHMARK_CAPTURE(PreltaWrittenText, cp1252, bench::kCp1252Text)
    ->Name("written_1t_cp1252_text/preltatrace_utf8")
    ->Setup(StartUtf8)
    ->UseRealTime();

// The Unicode entries against the narrow Traceout above: the ASCII sample and
// the text beyond ASCII, in UTF-16 (converted to UTF-8 on Linux) and as
// declared UTF-8 (checked).
BENCHMARK_CAPTURE(PreltaWrittenUtf16, ascii, nullptr)
    ->Name("written_1t/preltatrace_utf16")
    ->Setup(StartHostBytes)
    ->UseRealTime();
BENCHMARK_CAPTURE(PreltaWrittenUtf16, utf8, bench::kUtf8Text)
    ->Name("written_1t_utf8_text/preltatrace_utf16")
    ->Setup(StartHostBytes)
    ->UseRealTime();
BENCHMARK_CAPTURE(PreltaWrittenDeclaredUtf8, ascii, nullptr)
    ->Name("written_1t/preltatrace_declared_utf8")
    ->Setup(StartHostBytes)
    ->UseRealTime();
BENCHMARK_CAPTURE(PreltaWrittenDeclaredUtf8, utf8, bench::kUtf8Text)
    ->Name("written_1t_utf8_text/preltatrace_declared_utf8")
    ->Setup(StartHostBytes)
    ->UseRealTime();
// The C function against Traceout above, the same sample record.
BENCHMARK_CAPTURE(PreltaThroughC, written, bench::kWrittenLevel)
    ->Name("written_1t/preltatrace_c")
    ->Setup(StartHostBytes)
    ->UseRealTime();
BENCHMARK_CAPTURE(PreltaThroughC, dropped, bench::kDroppedLevel)
    ->Name("dropped_1t/preltatrace_c")
    ->Setup(StartHostBytes)
    ->UseRealTime();
// TraceTime=ms against the stamp to the second, the same sample record.
BENCHMARK(PreltaWritten)
    ->Name("written_1t/preltatrace_ms")
    ->Setup(StartMilliseconds)
    ->UseRealTime();
