#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace prelta {

namespace utf8_detail {

constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

inline std::uint64_t Block(const unsigned char* p)
{
    std::uint64_t block;
    std::memcpy(&block, p, sizeof block);
    return block;
}

}  // namespace utf8_detail

// Whether every byte of text is ASCII. The bytes are or-ed together eight at
// a time, the last eight of a longer text read again where they overlap, so
// that no byte of it is looked at alone. Inline: every piece of a record in
// UTF-8 mode goes through it.
inline bool IsAscii(std::string_view text)
{
    using utf8_detail::Block;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::uint64_t bits = 0;
    if (size >= 8) {
        for (std::size_t i = 0; i + 8 <= size; i += 8) bits |= Block(p + i);
        bits |= Block(p + size - 8);
    } else {
        for (std::size_t i = 0; i < size; ++i) bits |= p[i];
    }
    return (bits & utf8_detail::kHighBits) == 0;
}

// The length of the run of ASCII bytes that starts text.
std::size_t AsciiLength(std::string_view text);

// The length of the longest start of text that is well-formed UTF-8: all of
// text when it is valid, so ASCII always is.
std::size_t ValidUtf8Length(std::string_view text);

// Appends text to out with each ill-formed sequence replaced by U+FFFD, one
// replacement for each maximal subpart of it (the Unicode Standard's
// practice, as Python's "replace" and the WHATWG decoder do): a byte that
// cannot start a character, a sequence cut short by a byte that cannot follow,
// an overlong form, a surrogate and anything above U+10FFFF. Well-formed
// characters are kept byte for byte.
void AppendRepairedUtf8(std::string_view text, std::string& out);

// The character that starts text, which is not empty, and the bytes it takes:
// a well-formed one, or U+FFFD for the maximal ill-formed subpart there, as
// AppendRepairedUtf8 counts them.
struct Utf8Character {
    char32_t codePoint;
    std::size_t length;
};
Utf8Character FirstUtf8Character(std::string_view text);

}  // namespace prelta
