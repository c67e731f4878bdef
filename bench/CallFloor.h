#pragma once

#include <string>

// An exported function of a shared library that does nothing, with the
// parameters of CPreltaTrace::Traceout: what a host pays just to call into a
// shared library, the floor for a record that is dropped.
void EmptyTraceout(int level, const std::string& tag, const std::string& sourceFile, int line,
                   const std::string& text);
