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

}  // namespace prelta::platform
