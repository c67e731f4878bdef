#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "PreltaTraceC.h"
#include "SampleRecord.h"

class CPreltaTrace;

// What every Linux benchmark shares: the sample record, its line as the
// library writes it, and a scratch folder that is removed when the process ends.
namespace bench {

const Record& SampleRecord();

// SampleRecord's line as the library writes it, stamped with the current
// local time: 80 bytes with its newline.
std::string SampleLine();

// The record's source file name without its folders.
std::string SampleFileName();

// The text in UTF-16, as a C# host passes it. The samples hold ASCII and
// two-byte UTF-8 only.
std::basic_string<prelta_char16> Utf16Of(const std::string& text);

// A fresh folder under the system's temporary folder, made on first use.
const std::filesystem::path& ScratchFolder();

// Points the trace library at a trace folder inside the scratch folder and
// returns the process's trace object, started on the first call with the
// host's bytes (kHostBytesSettings).
CPreltaTrace* TraceObject();

// The trace object started with these [TraceSet] settings of a RunInfo.ini
// beside the benchmark, which the benchmark writes and removes at its end:
// started again when it runs with others, otherwise as it is.
CPreltaTrace* TraceObjectWith(const std::string& settings);

// Calls a function over and over on a thread of its own until stopped.
class BackgroundLoop
{
public:
    void Start(std::function<void()> body);
    void Stop();

private:
    std::atomic<bool> _running{false};
    std::thread _thread;
};

}  // namespace bench
