#pragma once

#include <filesystem>
#include <set>

// The trace DLL's folder in the application-data folder, which other programs
// may use too: the files that were there when the benchmark started are left
// alone, every file it adds is removed.
namespace winbench {

class TraceFolder
{
public:
    explicit TraceFolder(std::filesystem::path folder);

    // Keeps the disk to a few files while records are written.
    void RemoveAddedFilesExcept(const std::filesystem::path& current) const;
    void RemoveAddedFiles() const;

private:
    std::filesystem::path _folder;
    std::set<std::filesystem::path> _before;
};

}  // namespace winbench
