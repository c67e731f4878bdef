#pragma once

#include <string>

#include "config/StartupConfig.h"

// What preltatrace-check says about a host's start-up, and whether such a
// host writes records of levels 1 to 4.
struct CheckReport {
    std::string text;  // UTF-8, one item per line
    bool writes = false;
};

// The report on what start-up read and built, and on the trace file it
// names, as it is on this machine now. Looks at the trace file's folder and
// file without creating, emptying or writing anything.
CheckReport CheckStartup(const prelta::StartupSettings& settings);
