#pragma once

#include <string>

namespace prelta::platform {

// A narrow path that names folder itself, for the narrow calls and for the
// host, as start-up gives the executable's and the application-data folder.
// False when there is none.
bool NarrowFolder(const std::wstring& folder, std::string& narrow);

}  // namespace prelta::platform
