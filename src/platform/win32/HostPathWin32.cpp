// Paths that hosts name in UTF-16, on Windows: held in the ANSI code page
// when it spells them, so that everything the library does with a narrow path
// goes on as it did, and otherwise in UTF-8 behind kUtf8PathMark, which only
// the library's own file calls (WidePath) read.
#include <windows.h>

#include <climits>

#include "platform/Platform.h"
#include "platform/win32/WidePathWin32.h"

namespace prelta::platform {

namespace {

// path in the ANSI code page; false when the code page cannot spell it
// exactly, as a round trip back to UTF-16 shows.
bool AnsiSpelling(Utf16View path, std::string& ansi)
{
    if (path.size() > INT_MAX / 4) return false;
    const int size = static_cast<int>(path.size());
    const int length =
        WideCharToMultiByte(CP_ACP, 0, path.data(), size, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return false;
    ansi.resize(static_cast<std::size_t>(length));
    if (WideCharToMultiByte(CP_ACP, 0, path.data(), size, &ansi[0], length, nullptr, nullptr) !=
        length) {
        return false;
    }
    std::wstring back(path.size(), L'\0');
    const int backLength = MultiByteToWideChar(CP_ACP, 0, ansi.data(), length, &back[0], size);
    return backLength == size && back.compare(0, back.size(), path.data(), path.size()) == 0;
}

}  // namespace

std::string PathOfUtf16(Utf16View path)
{
    std::string ansi;
    if (path.empty() || AnsiSpelling(path, ansi)) return ansi;
    std::string held(1, kUtf8PathMark);
    AppendUtf8OfUtf16(path, held);
    return held;
}

Utf16String Utf16OfPath(const std::string& path)
{
    return WidePath(path);
}

std::string NarrowOfPath(const std::string& path)
{
    if (!IsUtf8Path(path)) return path;
    const std::wstring wide = WidePath(path);
    std::string narrow(2 * wide.size(), '\0');  // a DBCS code page takes two bytes a character
    std::size_t length = PutNarrowOfUtf16(wide, &narrow[0], narrow.size());
    if (length > narrow.size()) {
        narrow.resize(length);
        length = PutNarrowOfUtf16(wide, &narrow[0], narrow.size());
    }
    narrow.resize(length);
    return narrow;
}

}  // namespace prelta::platform
