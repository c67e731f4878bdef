#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace prelta {

// Reads a decimal integer as atoi does (leading white space, an optional
// sign, digits; anything else gives 0), saturating at INT_MIN and INT_MAX.
int ParseDecimal(std::string_view text);

// Reads a hexadecimal number as "%X" does (leading white space, an optional
// sign, an optional 0x), keeping the low 32 bits; 0 when there is no number.
std::uint32_t ParseHex(std::string_view text);

// Upper-case hexadecimal without leading zeros, as "%X" prints it.
std::string FormatHex(std::uint32_t value);

}  // namespace prelta
