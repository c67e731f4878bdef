#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace prelta {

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

}  // namespace prelta
