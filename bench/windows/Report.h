#pragma once

#include <map>
#include <string>
#include <vector>

#include "Harness.h"

namespace winbench {

// Prints the medians as one table of ns per record with the DLL's ratio to
// each case's floor, a table of the pieces, how the run was made and the
// targets of the record path.
void PrintReport(const std::map<std::string, std::vector<double>>& results,
                 const Settings& settings);

}  // namespace winbench
