#pragma once

#include <cstddef>
#include <deque>
#include <string>

namespace prelta {

// Keeps at most a number of a run's trace files on disk: told of each file
// the run starts, it removes the files it started before the newest ones. A
// file that cannot be removed (on Windows, one that another program holds
// open) is tried again whenever the next file starts; the run never waits for
// it. Only files this run started are ever removed, never those of an earlier
// run, and never the current one.
class CTraceFileBound
{
public:
    // Removes the file at path; true when no file of that name is left.
    using RemoveFunction = bool (*)(const std::string& path);

    // At most this many files that could not be removed are tried again; older
    // ones are left where they are.
    static constexpr std::size_t kMaxRetried = 32;

    // maxFiles of at least 1, the run's first file noted already (start-up
    // fails rather than begin without it); remove is the platform's by default.
    CTraceFileBound(int maxFiles, const std::string& firstFile, RemoveFunction remove = nullptr);

    // The run has emptied or created path and writes to it from now on.
    void FileStarted(const std::string& path);

private:
    void RemoveOlderFiles();

    std::size_t _maxFiles;
    RemoveFunction _remove;
    // A type of the library's own, so that the container's code made for it
    // is the library's too and not exported with the standard library's.
    struct NotedFile {
        std::string path;
        bool operator==(const std::string& other) const { return path == other; }
    };
    // The run's files still on disk, oldest first, the current one last.
    std::deque<NotedFile> _files;
};

}  // namespace prelta
