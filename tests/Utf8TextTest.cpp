/*
 * Exercises prelta's UTF-8 repair, valid-prefix length and ASCII scan with fixed byte strings,
 * every scalar value and random texts. The expected results come from literals or from the encoder
 * and checker in Utf8Check.h, so a mistake in the library cannot confirm itself. Repaired turns
 * the appending call into one that returns a string, which the tests then compare with the input
 * or the expected text.
 */
#include "text/Utf8Text.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>

#include "Utf8Check.h"

namespace {

// U+FFFD in UTF-8; being a std::string, it lets + join it to the literals in the table below.
const std::string kFffd = "\xEF\xBF\xBD";

// The output starts empty, so the result is the repair alone.
std::string Repaired(const std::string& text)
{
    std::string out;
    prelta::AppendRepairedUtf8(text, out);
    return out;
}

// One U+FFFD for each maximal subpart: the longest start of a well-formed
// sequence, or a single byte that starts none.
TEST(Utf8Text, IllFormedSequencesBecomeOneReplacementEach)
{
    // E2 82 before z gives one replacement, since both bytes could begin a character, while E0 80
    // AF gives three: 80 may not follow E0, so each byte stands alone. The cp1252 literal is split
    // before its e because a hex escape would otherwise take that letter as another digit.
    const struct {
        const char* name;
        std::string text;
        std::string repaired;
    } cases[] = {
        {"lone continuation", "a\x80z", "a" + kFffd + "z"},
        {"continuations", "\x80\xBF", kFffd + kFffd},
        {"C0 and C1 never lead", "\xC0\xAF\xC1\xBF", kFffd + kFffd + kFffd + kFffd},
        {"F5 to FF never lead", "\xF5\xF8\xFE\xFF", kFffd + kFffd + kFffd + kFffd},
        {"two-byte cut short", "\xC3z", kFffd + "z"},
        {"two-byte at the end", "a\xC3", "a" + kFffd},
        {"three-byte cut short", "\xE2\x82z", kFffd + "z"},
        {"three-byte at the end", "\xE2\x82", kFffd},
        {"overlong three-byte", "\xE0\x80\xAF", kFffd + kFffd + kFffd},
        {"E0 with its lowest second byte", "\xE0\xA0\x80", "\xE0\xA0\x80"},
        {"surrogate", "\xED\xA0\x80", kFffd + kFffd + kFffd},
        {"last before the surrogates", "\xED\x9F\xBF", "\xED\x9F\xBF"},
        {"four-byte cut short", "\xF0\x9F\x98z", kFffd + "z"},
        {"overlong four-byte", "\xF0\x8F\xBF\xBF", kFffd + kFffd + kFffd + kFffd},
        {"above U+10FFFF", "\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd},
        {"U+10FFFF", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
        {"cp1252 Groesse",
         "Gr\xF6\xDF"
         "e",
         "Gr" + kFffd + kFffd + "e"},
        {"lead followed by a lead", "\xC3\xC3\xB6", kFffd + "\xC3\xB6"},
        {"NUL is a character", std::string("a\0b", 3), std::string("a\0b", 3)},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Repaired(c.text), c.repaired) << c.name;
        // The valid length covers the whole text exactly when the repair had nothing to change.
        EXPECT_EQ(prelta::ValidUtf8Length(c.text) == c.text.size(), c.text == c.repaired) << c.name;
    }
}

TEST(Utf8Text, ValidLengthStopsAtTheFirstIllFormedByte)
{
    // Three letters and the two bytes of C3 B6 make 5; the stray 80 ends the count although valid
    // text follows.
    EXPECT_EQ(prelta::ValidUtf8Length("abc\xC3\xB6\x80xyz"), 5u);
    // The bad byte comes right after two whole blocks of eight.
    EXPECT_EQ(prelta::ValidUtf8Length("0123456789ABCDEF\xFF"), 16u);
    // The cut-off second character adds nothing to the 3 bytes of the first.
    EXPECT_EQ(prelta::ValidUtf8Length("\xE2\x82\xAC\xE2\x82"), 3u);
}

// ASCII is looked at eight bytes at a time: a high byte anywhere in a block,
// and in the bytes after the last whole block, ends the run.
TEST(Utf8Text, AsciiRunEndsAtTheFirstHighByte)
{
    // Sizes 0 to 24 give zero to three whole blocks with every possible remainder.
    for (std::size_t size = 0; size <= 24; ++size) {
        const std::string ascii(size, 'a');
        EXPECT_EQ(prelta::AsciiLength(ascii), size);
        EXPECT_TRUE(prelta::IsAscii(ascii)) << "size " << size;
        for (std::size_t at = 0; at < size; ++at) {
            // 0x80 has only the top bit set and 0xFF has all of them.
            for (const char high : {'\x80', '\xFF'}) {
                std::string text = ascii;
                text[at] = high;
                EXPECT_EQ(prelta::AsciiLength(text), at) << "size " << size;
                EXPECT_FALSE(prelta::IsAscii(text)) << "size " << size << " at " << at;
            }
        }
    }
}

TEST(Utf8Text, EveryScalarValueIsKeptByteForByte)
{
    std::string all;
    // Surrogates are skipped because they have no well-formed encoding.
    for (char32_t code = 0; code <= 0x10FFFF; ++code) {
        if (code < 0xD800 || code > 0xDFFF) all += EncodeUtf8(code);
    }
    // Checks the encoder's output first, so that a failure further down points at the library.
    ASSERT_TRUE(IsWellFormedUtf8(all));
    EXPECT_EQ(prelta::ValidUtf8Length(all), all.size());
    // A plain comparison keeps a failure from printing both strings, each over four million bytes
    // long.
    EXPECT_TRUE(Repaired(all) == all);
}

// Random texts made of characters, characters cut short and single bytes,
// drawn mostly from where the rules change: the repair is always well-formed,
// leaves valid text as it is, and changes nothing when made again.
TEST(Utf8Text, RandomTextsRepairToValidUtf8)
{
    const unsigned char kEdgeBytes[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF,
                                        0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xEC, 0xED, 0xEE,
                                        0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xFF};
    const char32_t kEdgeCodes[] = {0x7F,   0x80,   0x7FF,   0x800,    0xD7FF, 0xE000,
                                   0xFFFD, 0xFFFF, 0x10000, 0x10FFFF, 0xF6,   0x20AC};
    // The fixed seed makes a failing run repeatable.
    std::mt19937 random(21);
    // Gives 0 to count - 1; count must not be 0, or the subtraction would wrap.
    auto pick = [&random](std::size_t count) {
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
    };
    int validBeyondAscii = 0;
    for (int i = 0; i < 50000; ++i) {
        std::string text;
        for (std::size_t pieces = pick(6); pieces > 0; --pieces) {
            const std::string character = EncodeUtf8(kEdgeCodes[pick(std::size(kEdgeCodes))]);
            switch (pick(3)) {
                case 0:
                    text += character;
                    break;
                case 1:
                    // Keeps at least the lead byte and at times the whole character: for U+20AC,
                    // 1, 2 or 3 bytes.
                    text += character.substr(0, 1 + pick(character.size()));
                    break;
                default:
                    text += static_cast<char>(kEdgeBytes[pick(sizeof kEdgeBytes)]);
            }
        }
        const std::string repaired = Repaired(text);
        ASSERT_TRUE(IsWellFormedUtf8(repaired)) << testing::PrintToString(text);
        ASSERT_EQ(IsWellFormedUtf8(text), prelta::ValidUtf8Length(text) == text.size())
            << testing::PrintToString(text);
        if (IsWellFormedUtf8(text)) {
            ASSERT_EQ(repaired, text);
            if (prelta::AsciiLength(text) < text.size()) ++validBeyondAscii;
        }
        ASSERT_EQ(Repaired(repaired), repaired);
    }
    EXPECT_GT(validBeyondAscii, 1000);  // the draw reaches valid text beyond ASCII too
}

}  // namespace
