#pragma once

#include <cstddef>
#include <string>

namespace prelta::platform {

// A narrow path that names folder itself, for the narrow calls and for the
// host, as start-up gives the executable's and the application-data folder:
// also with foldersBelow more characters of folders built on it (separators
// included) and a file name of 8.3 characters in the deepest of them. False
// when there is none.
bool NarrowFolder(const std::wstring& folder, std::size_t foldersBelow, std::string& narrow);

// wide in the ANSI code page, when that spells every character exactly;
// false otherwise. Throws std::bad_alloc when memory runs out.
bool ExactAnsiText(const std::wstring& wide, std::string& narrow);

}  // namespace prelta::platform
