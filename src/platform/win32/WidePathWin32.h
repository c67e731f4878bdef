#pragma once

#include <string>

namespace prelta::platform {

// The first byte of a path held in UTF-8 (PathOfUtf16), for one that the
// ANSI code page cannot spell: a control character, which no Windows file
// name holds, so that no narrow path a host could open starts with it.
constexpr char kUtf8PathMark = '\x01';

// Whether path is held in UTF-8 behind kUtf8PathMark.
inline bool IsUtf8Path(const std::string& path)
{
    return !path.empty() && path[0] == kUtf8PathMark;
}

// path in UTF-16 as the narrow file calls read it, in the ANSI code page, or
// from UTF-8 when it is held so; empty when it cannot be converted. The path
// ends at its first NUL, as it does for them. Throws std::bad_alloc when
// memory runs out.
std::wstring WidePath(const std::string& path);

// The full form of path, its separators, "." and ".." resolved; empty when
// it has none. Throws std::bad_alloc when memory runs out.
std::wstring FullPath(const std::wstring& path);

// path in a form that the wide file calls take at any length. A path that is
// too long for its usual form becomes its full form behind "\\?\" ("\\?\UNC\"
// for a share), which lifts the length limit; such a path is taken as it is,
// so it is made full, with its separators, "." and ".." resolved, first.
// Throws std::bad_alloc when memory runs out.
std::wstring LengthFreePath(const std::wstring& path);

}  // namespace prelta::platform
