/*
 * Checks the conversions between text and numbers: decimal and hexadecimal parsing through tables
 * of input and expected value, and hexadecimal formatting through single calls. Both parsers skip
 * leading white space, accept a sign, stop at the first character that does not fit and give 0
 * when no digit was read. They differ on overflow, where decimal stays at the limit and
 * hexadecimal drops the high bits.
 */
#include "text/NumberText.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

namespace {

TEST(NumberText, ParseDecimalReadsAsAtoiAndSaturates)
{
    const struct {
        const char* text;
        int expected;
    } cases[] = {
        {"3", 3},
        {"  12", 12},
        {"\t\n 7", 7},
        {"+7", 7},
        {"-3", -3},
        {"12abc", 12},
        {"abc", 0},
        {"", 0},
        {"0x10", 0},
        {"- 3", 0},
        {"2147483647", INT_MAX},
        {"2147483648", INT_MAX},
        {"99999999999999999999999", INT_MAX},
        {"-2147483648", INT_MIN},
        {"-2147483649", INT_MIN},
        {"-99999999999999999999999", INT_MIN},
    };
    for (const auto& c : cases) EXPECT_EQ(prelta::ParseDecimal(c.text), c.expected) << c.text;
}

TEST(NumberText, ParseHexReadsAsScanfXAndKeepsLow32Bits)
{
    // "123456789" needs 36 bits and loses its leading 1; "-1" wraps round to all bits set.
    const struct {
        const char* text;
        std::uint32_t expected;
    } cases[] = {
        {"0", 0},
        {"9", 9},
        {"a", 10},
        {"F", 15},
        {"10", 16},
        {"  1f", 0x1F},
        {"0x1A", 0x1A},
        {"0X1a", 0x1A},
        {"+A", 10},
        {"-1", 0xFFFFFFFFu},
        {"12zz", 0x12},
        {"zz", 0},
        {"", 0},
        {"0x", 0},
        {"FFFFFFFF", 0xFFFFFFFFu},
        {"123456789", 0x23456789u},
        {"ABCDEF0123456789", 0x23456789u},
    };
    for (const auto& c : cases) EXPECT_EQ(prelta::ParseHex(c.text), c.expected) << c.text;
}

TEST(NumberText, FormatHexIsUpperCaseWithoutLeadingZeros)
{
    EXPECT_EQ(prelta::FormatHex(0), "0");
    EXPECT_EQ(prelta::FormatHex(10), "A");
    EXPECT_EQ(prelta::FormatHex(0x10), "10");
    EXPECT_EQ(prelta::FormatHex(0xDEADBEEFu), "DEADBEEF");
}

}  // namespace
