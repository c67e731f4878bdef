#pragma once

class CPreltaTrace;

// The trace DLL started with the [TraceSet] settings of a RunInfo.ini beside
// the benchmark (bench::kHostBytesSettings or bench::kUtf8Settings), which
// the benchmark writes and removes at its end.
namespace winbench {

// Starts the DLL again when it runs with other settings, otherwise returns it
// as it is. The DLL never creates folders; like an installer, the benchmark
// makes the trace folder the DLL names.
CPreltaTrace* StartTrace(const char* settings);

// Destroys the DLL's object and removes the RunInfo.ini.
void StopTrace();

}  // namespace winbench
