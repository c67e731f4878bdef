// Removing a trace file on Windows.
#include <windows.h>

#include <new>

#include "platform/Platform.h"
#include "platform/win32/WidePathWin32.h"

namespace prelta::platform {

namespace {

bool IsMissing(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

}  // namespace

// DeleteFileA refuses a file that is open without delete sharing, as the
// library's own trace file and most readers' handles are; one that is open
// with it is deleted when its last handle closes. The runtime opens paths
// longer than MAX_PATH that DeleteFileA refuses: those go by their
// extended-length form, and so do paths held in UTF-8, which DeleteFileA
// cannot name.
bool RemoveFile(const std::string& path)
{
    const bool wideOnly = IsUtf8Path(path);
    DWORD error = ERROR_SUCCESS;
    if (!wideOnly) {
        if (DeleteFileA(path.c_str())) return true;
        error = GetLastError();
    }
    if (wideOnly || error == ERROR_FILENAME_EXCED_RANGE) {
        try {
            const std::wstring wide = WidePath(path);
            if (wide.empty()) return false;
            const std::wstring extended = LengthFreePath(wide);
            if (DeleteFileW(extended.c_str())) return true;
            error = GetLastError();
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    return IsMissing(error);
}

}  // namespace prelta::platform
