#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace prelta {

// The largest initialisation file the library reads, far above any real
// RunInfo.ini. A larger file reads as a missing one, on every platform, so
// that start-up neither takes the memory of a huge file nor spends long on it.
constexpr std::uint64_t kMaxIniFileSize = 16u << 20;

// Whether a and b are equal without regard to ASCII case, as the lookup
// compares names.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

// One line of an initialisation file's text as the lookup reads it: a
// section header ("[" name "]", anything after the last "]"), an entry (a
// name, the first "=", a value) or anything else, which the lookup skips.
struct IniLine {
    enum class Kind { kOther, kSection, kEntry };
    Kind kind = Kind::kOther;
    // The section's or the entry's name, trimmed.
    std::string_view name;
    // An entry's value, trimmed, with its quotes; IniValueAsReturned gives
    // what the lookup returns for it.
    std::string_view value;
};

// text without the UTF-8 byte order mark it may start with.
std::string_view WithoutByteOrderMark(std::string_view text);

// Splits the next line off text (a line ends at CR, LF or CR LF) and says
// what it is.
IniLine NextIniLine(std::string_view& text);

// What the lookup returns for an entry's value: one pair of matching
// surrounding quotes removed, everything from a NUL on dropped, at most 259
// characters.
std::string IniValueAsReturned(std::string_view value);

// Looks up key in section of an initialisation file's text the way
// GetPrivateProfileStringA does: names compare without regard to ASCII case,
// lines, names and values are trimmed, a value is split at the first "=" and
// loses one pair of matching surrounding quotes, there is no comment syntax,
// the first matching section and key win, and at most 259 characters of a
// value are returned. A missing section or key gives defaultValue, less its
// trailing spaces and a pair of surrounding quotes.
std::string LookupIniValue(std::string_view text, std::string_view section, std::string_view key,
                           std::string_view defaultValue);

}  // namespace prelta
