#include "LevelsWritten.h"

#include <algorithm>

namespace {

const char* const kLevelNames[] = {"CRIT", "ERRO", "WARN", "INFO"};
constexpr int kNamedLevels = 4;

std::string LevelRange(int first, int last)
{
    if (first == last) return "level " + std::to_string(first);
    if (last == first + 1)
        return "levels " + std::to_string(first) + " and " + std::to_string(last);
    return "levels " + std::to_string(first) + " to " + std::to_string(last);
}

}  // namespace

// A record passes when its level is not 0 and not above the trace level, so
// records of negative levels pass too.
std::string LevelsWritten(int level)
{
    if (level == 0) return "none of the levels 1 to 4 (only levels below 0)";
    if (level < 0) {
        return "none of the levels 1 to 4 (only levels " + std::to_string(level) + " and below)";
    }
    const int named = std::min(level, kNamedLevels);
    std::string text = LevelRange(1, named) + ":";
    for (int i = 0; i < named; ++i) text += std::string(" ") + kLevelNames[i];
    if (level > kNamedLevels) text += ", " + LevelRange(kNamedLevels + 1, level);
    return text + " (and levels below 0)";
}
