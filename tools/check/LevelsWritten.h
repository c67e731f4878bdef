#pragma once

#include <string>

// What a trace level lets through, in words: "levels 1 to 3: CRIT ERRO WARN
// (and levels below 0)", "none of the levels 1 to 4 (only levels below 0)".
std::string LevelsWritten(int level);
