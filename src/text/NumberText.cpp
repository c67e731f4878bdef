/*
 * Turns text into integers and integers into hexadecimal text, keeping no state between calls.
 * Both parsers strip space and sign in one shared helper, then gather digits until the first
 * character that is not one, so trailing text is ignored and a missing number looks the same as a
 * written zero. The formatter gathers digits lowest first and then reverses them.
 */
#include "text/NumberText.h"

#include <algorithm>
#include <climits>
#include <cstddef>

#include "text/AsciiSpace.h"

namespace prelta {
namespace {

// Skips leading white space and a sign; true when the sign was "-".
bool SkipSpaceAndSign(std::string_view& text)
{
    while (!text.empty() && IsAsciiSpace(text.front())) text.remove_prefix(1);
    const bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
    return negative;
}

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

int ParseDecimal(std::string_view text)
{
    const bool negative = SkipSpaceAndSign(text);
    // The magnitude is held at the largest an int of this sign can take.
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    long long magnitude = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') break;
        // Clamping at each digit keeps the next multiplication far inside long long, however many
        // digits follow: "2147483648" stays at 2147483647, while "-2147483648" keeps its full
        // magnitude.
        magnitude = std::min(magnitude * 10 + (c - '0'), limit);
    }
    return static_cast<int>(negative ? -magnitude : magnitude);
}

std::uint32_t ParseHex(std::string_view text)
{
    const bool negative = SkipSpaceAndSign(text);
    // The prefix is dropped only when a hex digit follows it: "0x1F" gives 31, but "0xZ" is read
    // as the digit 0 and stops at the x.
    if (text.size() >= 3 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') &&
        HexDigitValue(text[2]) >= 0) {
        text.remove_prefix(2);
    }
    std::uint32_t value = 0;
    for (const char c : text) {
        const int digit = HexDigitValue(c);
        if (digit < 0) break;
        value = (value << 4) | static_cast<std::uint32_t>(digit);
    }
    // Unsigned negation wraps, so "-1" gives 0xFFFFFFFF.
    return negative ? 0u - value : value;
}

std::string FormatHex(std::uint32_t value)
{
    static const char kDigits[] = "0123456789ABCDEF";
    char reversed[8];
    std::size_t count = 0;
    // The body runs once even for zero, which prints "0"; 32 bits fill at most the eight slots.
    do {
        reversed[count++] = kDigits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    std::string text;
    while (count > 0) text.push_back(reversed[--count]);
    return text;
}

}  // namespace prelta
