#include "config/IniText.h"

#include <cstddef>

#include "text/AsciiSpace.h"

namespace prelta {
namespace {

constexpr std::size_t kMaxValueLength = 259;
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsAsciiSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsAsciiSpace(s.back())) s.remove_suffix(1);
    return s;
}

char AsciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Splits off the next line; a line ends at CR, LF or CR LF.
std::string_view NextLine(std::string_view& text)
{
    const std::size_t end = text.find_first_of("\r\n");
    std::string_view line = text.substr(0, end);
    if (end == std::string_view::npos) {
        text = {};
    } else {
        const bool crlf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
        text.remove_prefix(end + (crlf ? 2 : 1));
    }
    return line;
}

// A header is "[" name "]" with anything after the last "]"; false otherwise.
bool ParseSectionHeader(std::string_view line, std::string_view& name)
{
    if (line.empty() || line.front() != '[') return false;
    const std::size_t close = line.rfind(']');
    if (close == std::string_view::npos) return false;
    name = Trim(line.substr(1, close - 1));
    return true;
}

std::string_view Unquote(std::string_view value)
{
    const bool quoted = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                        value.back() == value.front();
    return quoted ? value.substr(1, value.size() - 2) : value;
}

// The default loses its trailing spaces, all but a first one, before it is
// returned like a found value.
std::string_view TrimDefault(std::string_view value)
{
    while (value.size() > 1 && value.back() == ' ') value.remove_suffix(1);
    return Unquote(value);
}

// What a C string buffer would show: everything before the first NUL, at most
// the buffer's 259 characters.
std::string AsReturned(std::string_view value)
{
    value = value.substr(0, value.find('\0'));
    return std::string(value.substr(0, kMaxValueLength));
}

}  // namespace

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    }
    return true;
}

std::string_view WithoutByteOrderMark(std::string_view text)
{
    if (text.substr(0, kUtf8ByteOrderMark.size()) == kUtf8ByteOrderMark) {
        text.remove_prefix(kUtf8ByteOrderMark.size());
    }
    return text;
}

IniLine NextIniLine(std::string_view& text)
{
    const std::string_view line = Trim(NextLine(text));
    IniLine read;
    if (ParseSectionHeader(line, read.name)) {
        read.kind = IniLine::Kind::kSection;
        return read;
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return read;
    read.kind = IniLine::Kind::kEntry;
    read.name = Trim(line.substr(0, equals));
    read.value = Trim(line.substr(equals + 1));
    return read;
}

std::string IniValueAsReturned(std::string_view value)
{
    return AsReturned(Unquote(value));
}

std::string LookupIniValue(std::string_view text, std::string_view section, std::string_view key,
                           std::string_view defaultValue)
{
    text = WithoutByteOrderMark(text);
    bool inSection = false;
    while (!text.empty()) {
        const IniLine line = NextIniLine(text);
        if (line.kind == IniLine::Kind::kSection) {
            if (inSection) break;  // only the first matching section is searched
            inSection = EqualsIgnoringCase(line.name, section);
            continue;
        }
        if (inSection && line.kind == IniLine::Kind::kEntry && EqualsIgnoringCase(line.name, key)) {
            return IniValueAsReturned(line.value);
        }
    }
    return AsReturned(TrimDefault(defaultValue));
}

}  // namespace prelta
