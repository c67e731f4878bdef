#pragma once

#include <string>

// An exported function of a DLL of the benchmark's own that does nothing,
// with the parameters of CPreltaTrace::Traceout: what a host pays just to call
// into a DLL, the floor for a record that is dropped. Imported as the trace
// DLL's functions are (BENCH_CALL_FLOOR_API comes from the build), so both
// calls go through the import table alike.
BENCH_CALL_FLOOR_API void EmptyTraceout(int level, const std::string& tag,
                                        const std::string& sourceFile, int line,
                                        const std::string& text);
