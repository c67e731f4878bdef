#pragma once

#include <cstddef>
#include <string_view>

// The number of single-character insertions, removals and replacements that
// turn a into b, letters compared without regard to ASCII case
// ("TraceLvl" is 2 from "tracelevel").
std::size_t EditDistance(std::string_view a, std::string_view b);
