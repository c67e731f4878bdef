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
