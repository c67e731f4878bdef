#pragma once

namespace prelta {

// White space as the C locale's isspace counts it: space, tab, line feed,
// vertical tab, form feed and carriage return. atoi, "%X" and the
// initialisation-file lookup all skip these.
constexpr bool IsAsciiSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

}  // namespace prelta
