// Listing a folder on Windows.
#include <windows.h>

#include <cwchar>
#include <string>

#include "platform/Platform.h"
#include "platform/win32/NarrowFolderWin32.h"
#include "platform/win32/WidePathWin32.h"

namespace prelta::platform {

namespace {

// Closes the search however the caller leaves, a std::bad_alloc included.
class FolderSearch
{
public:
    FolderSearch(const std::wstring& pattern, WIN32_FIND_DATAW& found)
        : _search(FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                   nullptr, 0))
    {
    }
    ~FolderSearch()
    {
        if (_search != INVALID_HANDLE_VALUE) FindClose(_search);
    }
    FolderSearch(const FolderSearch&) = delete;
    FolderSearch& operator=(const FolderSearch&) = delete;

    bool Started() const { return _search != INVALID_HANDLE_VALUE; }
    bool Next(WIN32_FIND_DATAW& found) { return FindNextFileW(_search, &found) != FALSE; }

private:
    HANDLE _search;
};

bool IsDotEntry(const wchar_t* name)
{
    return std::wcscmp(name, L".") == 0 || std::wcscmp(name, L"..") == 0;
}

}  // namespace

// The folder goes by its form without a length limit, as the trace file's
// open does, so that a folder the library writes into can be listed too.
bool ListFolder(const std::string& folder, std::vector<std::string>& names)
{
    std::wstring wide = folder.empty() ? std::wstring(L".") : WidePath(folder);
    if (wide.empty()) return false;
    if (wide.back() != L'\\' && wide.back() != L'/') wide += L'\\';
    WIN32_FIND_DATAW found;
    FolderSearch search(LengthFreePath(wide + L"*"), found);
    if (!search.Started()) return GetLastError() == ERROR_FILE_NOT_FOUND;
    do {
        std::string narrow;
        if (!IsDotEntry(found.cFileName) && ExactAnsiText(found.cFileName, narrow)) {
            names.push_back(narrow);
        }
    } while (search.Next(found));
    return true;
}

}  // namespace prelta::platform
