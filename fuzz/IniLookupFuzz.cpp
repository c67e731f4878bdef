// Fuzzes the POSIX initialisation-file lookup against a reference written
// straight from the measured GetPrivateProfileStringA behaviour, in a
// different shape: the text is cut into a vector of lines first, and every
// line is classified before it is looked at.
//
// The value found is also read as start-up reads a level.
//
// Input: section "\0" key "\0" file text. Without two NULs the whole input
// is the file text, asked as TraceSet/TraceLevel.

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "config/IniText.h"
#include "text/NumberText.h"

namespace {

const std::string kDefault = "DEF";
const std::size_t kBufferSize = 260;  // the caller's buffer, NUL included

bool IsBlank(unsigned char c)
{
    switch (c) {
        case ' ':
        case '\t':
        case '\n':
        case '\v':
        case '\f':
        case '\r':
            return true;
        default:
            return false;
    }
}

std::string Stripped(const std::string& s)
{
    std::size_t first = 0;
    std::size_t last = s.size();
    while (first < last && IsBlank(s[first])) ++first;
    while (last > first && IsBlank(s[last - 1])) --last;
    return s.substr(first, last - first);
}

std::string Folded(std::string s)
{
    for (char& c : s) {
        if ('A' <= c && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    }
    return s;
}

bool SameName(const std::string& a, const std::string& b)
{
    return Folded(a) == Folded(b);
}

// Lines end at CR or LF; CR LF only adds an empty line, which no rule sees.
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines(1);
    for (const char c : text) {
        if (c == '\r' || c == '\n') {
            lines.emplace_back();
        } else {
            lines.back() += c;
        }
    }
    return lines;
}

enum class Kind { Header, Entry, Other };

struct Line {
    Kind kind = Kind::Other;
    std::string name;   // section name of a header, key of an entry
    std::string value;  // value of an entry
};

Line Classify(const std::string& raw)
{
    const std::string text = Stripped(raw);
    Line line;
    if (!text.empty() && text[0] == '[') {
        const std::size_t close = text.find_last_of(']');
        if (close != std::string::npos) {
            line.kind = Kind::Header;
            line.name = Stripped(text.substr(1, close - 1));
            return line;
        }
        // "[name" without "]" is no header, but may still be a key "[name".
    }
    const std::size_t equals = text.find('=');
    if (equals != std::string::npos) {
        line.kind = Kind::Entry;
        line.name = Stripped(text.substr(0, equals));
        line.value = Stripped(text.substr(equals + 1));
    }
    return line;
}

// The value as the caller's buffer shows it.
std::string Delivered(std::string value)
{
    const std::size_t n = value.size();
    if (n >= 2 && (value[0] == '\'' || value[0] == '"') && value[n - 1] == value[0]) {
        value = value.substr(1, n - 2);
    }
    value = std::string(value.c_str());  // a C string ends at its first NUL
    if (value.size() > kBufferSize - 1) value.resize(kBufferSize - 1);
    return value;
}

std::string ReferenceLookup(std::string text, const std::string& section, const std::string& key)
{
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    std::vector<Line> lines;
    for (const std::string& raw : SplitLines(text)) lines.push_back(Classify(raw));

    std::size_t i = 0;
    while (i < lines.size() &&
           !(lines[i].kind == Kind::Header && SameName(lines[i].name, section))) {
        ++i;
    }
    for (++i; i < lines.size() && lines[i].kind != Kind::Header; ++i) {
        if (lines[i].kind == Kind::Entry && SameName(lines[i].name, key)) {
            return Delivered(lines[i].value);
        }
    }
    return kDefault;
}

// The level start-up reads from a value: atoi, held at the int range.
int ReferenceLevel(const std::string& value)
{
    const long parsed = std::strtol(value.c_str(), nullptr, 10);
    return static_cast<int>(parsed < INT_MIN ? INT_MIN : parsed > INT_MAX ? INT_MAX : parsed);
}

[[noreturn]] void Fail(const char* what, const std::string& got, const std::string& want)
{
    std::fprintf(stderr, "INI lookup: %s\n  got  (%zu) \"%s\"\n  want (%zu) \"%s\"\n", what,
                 got.size(), got.c_str(), want.size(), want.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::string section = "TraceSet";
    std::string key = "TraceLevel";
    std::string text = input;
    const std::size_t first = input.find('\0');
    const std::size_t second = first == std::string::npos ? first : input.find('\0', first + 1);
    if (second != std::string::npos) {
        section = input.substr(0, first);
        key = input.substr(first + 1, second - first - 1);
        text = input.substr(second + 1);
    }
    // The library asks with fixed, trimmed, non-empty names; how the Windows
    // lookup treats other asked names is not measured.
    if (section.empty() || key.empty() || Stripped(section) != section || Stripped(key) != key) {
        return -1;
    }

    const std::string got = prelta::LookupIniValue(text, section, key, kDefault);
    if (got.size() > kBufferSize - 1) Fail("longer than 259", got, "");
    if (got.find('\0') != std::string::npos) Fail("holds a NUL", got, "");
    if (Folded(text).find(Folded(section)) == std::string::npos && got != kDefault) {
        Fail("section absent but not the default", got, kDefault);
    }
    const std::string want = ReferenceLookup(text, section, key);
    if (got != want) Fail("differs from the reference", got, want);
    if (prelta::ParseDecimal(got) != ReferenceLevel(got)) {
        Fail("read as a level differently", std::to_string(prelta::ParseDecimal(got)),
             std::to_string(ReferenceLevel(got)));
    }
    return 0;
}
