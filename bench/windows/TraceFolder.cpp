/*
 * Notes the paths in a folder at construction and later removes the entries that are not among
 * them. A folder that can't be listed counts as empty.
 */
#include "TraceFolder.h"

#include <utility>

namespace fs = std::filesystem;

namespace winbench {

TraceFolder::TraceFolder(fs::path folder) : _folder(std::move(folder))
{
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(_folder, error)) {
        _before.insert(entry.path());
    }
}

void TraceFolder::RemoveAddedFilesExcept(const fs::path& current) const
{
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(_folder, error)) {
        const fs::path& path = entry.path();
        if (path != current && _before.count(path) == 0) fs::remove(path, error);
    }
}

void TraceFolder::RemoveAddedFiles() const
{
    // An empty path equals no entry, so no added file is spared.
    RemoveAddedFilesExcept(fs::path());
}

}  // namespace winbench
