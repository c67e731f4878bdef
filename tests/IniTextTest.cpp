/*
 * Checks LookupIniValue on texts in memory against the case tables that the real-file lookup test
 * also uses.
 */
#include "config/IniText.h"

#include <gtest/gtest.h>

#include <string>

#include "IniCases.h"

using prelta::LookupIniValue;

namespace {

TEST(IniText, AnswersAsTheWindowsLookupDoes)
{
    for (const IniCase& c : kIniCases) {
        EXPECT_EQ(LookupIniValue(c.text, "TraceSet", "TraceLevel", "DEF"), ExpectedValue(c))
            << c.what;
    }
}

TEST(IniText, DefaultIsReturnedAsWindowsDoes)
{
    for (const IniDefaultCase& c : kIniDefaultCases) {
        // The section is there without the key, so the default is what comes back.
        EXPECT_EQ(LookupIniValue("[TraceSet]\n", "TraceSet", "TraceLevel", c.defaultValue),
                  c.expected)
            << c.defaultValue;
    }
}

TEST(IniText, LongDefaultIsCutLikeAValue)
{
    // Even with no text to search, 300 characters come back as 259.
    EXPECT_EQ(LookupIniValue("", "TraceSet", "TracePath", kLong300).size(), 259u);
}

}  // namespace
