#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

namespace prelta {

// A code unit of the UTF-16 text hosts pass: wchar_t where it has 16 bits
// (Windows), char16_t elsewhere, as the C interface's prelta_char16.
using Utf16Unit = std::conditional_t<sizeof(wchar_t) == 2, wchar_t, char16_t>;
using Utf16View = std::basic_string_view<Utf16Unit>;
using Utf16String = std::basic_string<Utf16Unit>;

// The most UTF-8 bytes that units of UTF-16 make: three for each unit (a
// surrogate pair, two units, makes four).
constexpr std::size_t kUtf8BytesPerUtf16Unit = 3;

// The bytes of text's UTF-8, each surrogate that is not one of a pair
// counted as U+FFFD.
std::size_t Utf8LengthOfUtf16(Utf16View text);

// text as UTF-8 at out, which has room for kUtf8BytesPerUtf16Unit bytes per
// unit; where it ends is returned. A surrogate that is not one of a pair
// becomes U+FFFD.
char* PutUtf8OfUtf16(Utf16View text, char* out);

// The same, appended to out.
void AppendUtf8OfUtf16(Utf16View text, std::string& out);

// UTF-8 text as UTF-16 at out, which has room for one unit per byte of text;
// where it ends is returned. Each ill-formed sequence becomes U+FFFD, as
// AppendRepairedUtf8 replaces it.
Utf16Unit* PutUtf16OfUtf8(std::string_view text, Utf16Unit* out);

// The same, appended to out.
void AppendUtf16OfUtf8(std::string_view text, Utf16String& out);

}  // namespace prelta
