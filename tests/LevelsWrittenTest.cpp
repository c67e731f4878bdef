// What preltatrace-check says a trace level writes: the filter lets through
// every level from 1 up to the trace level, and every level below 0 not above it.
#include <gtest/gtest.h>

#include "LevelsWritten.h"

namespace {

TEST(LevelsWrittenTest, EachKindOfLevel)
{
    const struct {
        int level;
        const char* written;
    } cases[] = {
        {1, "level 1: CRIT (and levels below 0)"},
        {2, "levels 1 and 2: CRIT ERRO (and levels below 0)"},
        {3, "levels 1 to 3: CRIT ERRO WARN (and levels below 0)"},
        {4, "levels 1 to 4: CRIT ERRO WARN INFO (and levels below 0)"},
        {5, "levels 1 to 4: CRIT ERRO WARN INFO, level 5 (and levels below 0)"},
        {9, "levels 1 to 4: CRIT ERRO WARN INFO, levels 5 to 9 (and levels below 0)"},
        {0, "none of the levels 1 to 4 (only levels below 0)"},
        {-2, "none of the levels 1 to 4 (only levels -2 and below)"},
    };
    for (const auto& check : cases) {
        EXPECT_EQ(LevelsWritten(check.level), check.written) << "level " << check.level;
    }
}

}  // namespace
