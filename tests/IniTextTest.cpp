#include "platform/IniText.h"

#include <gtest/gtest.h>

#include <string>

#include "IniCases.h"

using prelta::platform::LookupIniValue;

namespace {

TEST(IniText, AnswersAsTheWindowsLookupDoes)
{
    for (const IniCase& c : kIniCases) {
        EXPECT_EQ(LookupIniValue(c.text, "TraceSet", "TraceLevel", "DEF"), ExpectedValue(c)) << c.what;
    }
}

TEST(IniText, LongDefaultIsCutLikeAValue)
{
    EXPECT_EQ(LookupIniValue("", "TraceSet", "TracePath", kLong300).size(), 259u);
}

}  // namespace
