#pragma once

#include <string>

#include "config/StartupConfig.h"

// What TraceTime does, with a record line as the host would write it now.
std::string TimeStampText(const prelta::StartupSettings& settings);
