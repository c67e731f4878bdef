#pragma once

#include <string>

#include "config/StartupConfig.h"

// What preltatrace-check says about a host's start-up, and whether such a
// host writes records of levels 1 to 4.
struct CheckReport {
    std::string text;  // UTF-8, one item per line
    bool writes = false;
};

// Why a host cannot load the library at all (a 32-bit host and a 64-bit
// DLL), and what mends it; empty when it can.
struct LoadProblem {
    std::string why;
    std::string mend;
};

// The report on what start-up read and built, with the mistakes found in
// RunInfo.ini, and on the trace file it names, as it is on this machine now.
// Looks at the trace file's folder and file without creating, emptying or
// writing anything. With a load problem nothing is written.
CheckReport CheckStartup(const prelta::StartupSettings& settings,
                         const LoadProblem& load = LoadProblem());
