#pragma once

#include <string>

// Where a path the library gives is on the machine that runs the demo: under
// Wine, the Unix path the Windows path stands for; elsewhere the path itself.
std::string PathOnThisMachine(const std::string& path);
