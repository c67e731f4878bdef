// Narrow text on POSIX systems: UTF-8 already.
#include "platform/Platform.h"

namespace prelta::platform {

bool NarrowTextNeedsConversion()
{
    return false;
}

void ConvertNarrowToUtf8(std::string_view text, std::wstring& /*wide*/, std::string& utf8)
{
    utf8.assign(text);
}

std::size_t PutNarrowOfUtf16(Utf16View text, char* out, std::size_t room)
{
    // When even the worst case fits, the text is converted straight into out, without a temporary
    // string.
    if (kUtf8BytesPerUtf16Unit * text.size() <= room) {
        return static_cast<std::size_t>(PutUtf8OfUtf16(text, out) - out);
    }
    std::string utf8;
    AppendUtf8OfUtf16(text, utf8);
    // Text that is too long leaves out untouched, and the returned size then exceeds room.
    if (utf8.size() <= room) utf8.copy(out, utf8.size());
    return utf8.size();
}

}  // namespace prelta::platform
