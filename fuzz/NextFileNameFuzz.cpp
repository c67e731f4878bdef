// Fuzzes the next-trace-file rule: for any path the folders and the file name
// up to its last "_" stay as they are, the number after it is counted up by
// one modulo 2^32 and written in upper-case hexadecimal without leading
// zeros, and the extension becomes ".txt". The number is read here by a
// reference of its own: "%X" keeps the low 32 bits, which are exactly the
// last eight hexadecimal digits read.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "file/TraceFileName.h"
#include "platform/Platform.h"

namespace {

bool IsSeparator(char c)
{
    return c != '\0' && std::strchr(prelta::platform::kOpenPathSeparators, c) != nullptr;
}

bool IsHexDigit(char c)
{
    return c != '\0' && std::strchr("0123456789abcdefABCDEF", c) != nullptr;
}

std::uint32_t ReferenceScanHex(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && text[i] != '\0' && std::strchr(" \t\n\v\f\r", text[i]) != nullptr)
        ++i;
    bool minus = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) minus = text[i++] == '-';
    if (i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
        IsHexDigit(text[i + 2])) {
        i += 2;
    }
    std::string digits;
    while (i < text.size() && IsHexDigit(text[i])) digits += text[i++];
    if (digits.size() > 8) digits.erase(0, digits.size() - 8);
    const std::uint32_t magnitude =
        digits.empty() ? 0u : static_cast<std::uint32_t>(std::stoul(digits, nullptr, 16));
    return minus ? static_cast<std::uint32_t>(0x100000000ull - magnitude) : magnitude;
}

[[noreturn]] void Fail(const char* what, const std::string& path, const std::string& next)
{
    std::fprintf(stderr, "next file name: %s\n  path \"%s\"\n  next \"%s\"\n", what, path.c_str(),
                 next.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path(reinterpret_cast<const char*>(data), size);
    const std::string next = prelta::NextTraceFilePath(path);

    std::size_t nameStart = path.size();
    while (nameStart > 0 && !IsSeparator(path[nameStart - 1])) --nameStart;
    if (prelta::FileNameStart(path) != nameStart) Fail("file name starts elsewhere", path, next);

    std::size_t underscore = std::string::npos;
    for (std::size_t i = nameStart; i < path.size(); ++i) {
        if (path[i] == '_') underscore = i;
    }
    if (underscore == std::string::npos) {
        if (next != path) Fail("a name without \"_\" changed", path, next);
        return 0;
    }

    const std::string kept = path.substr(0, underscore + 1);
    if (next.compare(0, kept.size(), kept) != 0) Fail("the part up to \"_\" changed", path, next);
    const std::string ext = ".txt";
    if (next.size() < kept.size() + ext.size() + 1 ||
        next.compare(next.size() - ext.size(), ext.size(), ext) != 0) {
        Fail("does not end in a number and \".txt\"", path, next);
    }
    const std::string number = next.substr(kept.size(), next.size() - kept.size() - ext.size());
    if (number.size() > 8) Fail("more than eight digits", path, next);
    for (const char c : number) {
        if (!(('0' <= c && c <= '9') || ('A' <= c && c <= 'F')))
            Fail("not upper-case hex", path, next);
    }
    if (number.size() > 1 && number[0] == '0') Fail("leading zero", path, next);

    const std::size_t dot = path.find_last_of('.');
    const std::size_t numberEnd =
        (dot == std::string::npos || dot < underscore) ? path.size() : dot;
    const std::uint32_t old =
        ReferenceScanHex(path.substr(underscore + 1, numberEnd - underscore - 1));
    char expected[16];
    std::snprintf(expected, sizeof expected, "%X", static_cast<unsigned>(old + 1u));
    if (number != expected) Fail("wrong number", path, next + " expected number " + expected);
    return 0;
}
