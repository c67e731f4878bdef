// Narrow text on Windows: in the ANSI code page, converted through UTF-16.
#include <windows.h>

#include <climits>

#include "platform/Platform.h"

namespace prelta::platform {

namespace {

// The conversion calls count in int, and a UTF-16 unit takes up to three bytes
// of UTF-8.
constexpr std::size_t kLongestConverted = INT_MAX / 3;

}  // namespace

bool NarrowTextNeedsConversion()
{
    return GetACP() != CP_UTF8;
}

void ConvertNarrowToUtf8(std::string_view text, std::wstring& wide, std::string& utf8)
{
    if (text.empty() || text.size() > kLongestConverted) {
        utf8.assign(text);
        return;
    }
    const int size = static_cast<int>(text.size());
    wide.resize(text.size());  // a byte gives at most one UTF-16 unit
    const int wideLength = MultiByteToWideChar(CP_ACP, 0, text.data(), size, &wide[0], size);
    if (wideLength <= 0) {
        utf8.assign(text);
        return;
    }
    utf8.resize(3 * static_cast<std::size_t>(wideLength));
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, &utf8[0],
                                           3 * wideLength, nullptr, nullptr);
    if (length > 0) {
        utf8.resize(static_cast<std::size_t>(length));
    } else {
        utf8.assign(text);
    }
}

std::size_t PutNarrowOfUtf16(Utf16View text, char* out, std::size_t room)
{
    if (text.empty() || text.size() > kLongestConverted) return 0;
    const int size = static_cast<int>(text.size());
    const int roomInt = room > INT_MAX ? INT_MAX : static_cast<int>(room);
    // "?" for a character the code page cannot spell, which the call would
    // otherwise give a look-alike for; UTF-8 spells every one and takes
    // neither setting.
    const bool utf8 = GetACP() == CP_UTF8;
    const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    const char* const unspellable = utf8 ? nullptr : "?";
    const int length =
        WideCharToMultiByte(CP_ACP, flags, text.data(), size, out, roomInt, unspellable, nullptr);
    if (length > 0) return static_cast<std::size_t>(length);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return 0;
    const int needed =
        WideCharToMultiByte(CP_ACP, flags, text.data(), size, nullptr, 0, unspellable, nullptr);
    return needed > 0 ? static_cast<std::size_t>(needed) : 0;
}

}  // namespace prelta::platform
