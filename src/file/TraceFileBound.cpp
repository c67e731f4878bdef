#include "file/TraceFileBound.h"

#include <algorithm>
#include <new>

#include "platform/Platform.h"

namespace prelta {

CTraceFileBound::CTraceFileBound(int maxFiles, const std::string& firstFile, RemoveFunction remove)
    : _maxFiles(static_cast<std::size_t>(std::max(maxFiles, 1))),
      _remove(remove != nullptr ? remove : platform::RemoveFile),
      _files{NotedFile{firstFile}}
{
}

// A name the run already wrote (a name without "_" is its own successor)
// starts again as the newest file. Without the memory to note a file, the
// file is left on disk: the bound never removes what it has not noted.
void CTraceFileBound::FileStarted(const std::string& path)
{
    if (_files.back() == path) return;
    _files.erase(std::remove(_files.begin(), _files.end(), path), _files.end());
    try {
        _files.push_back(NotedFile{path});
    } catch (const std::bad_alloc&) {
        return;
    }
    RemoveOlderFiles();
}

void CTraceFileBound::RemoveOlderFiles()
{
    if (_files.size() <= _maxFiles) return;
    const auto older = _files.end() - static_cast<std::ptrdiff_t>(_maxFiles);
    auto kept = _files.begin();
    for (auto file = _files.begin(); file != older; ++file) {
        if (_remove(file->path)) continue;
        if (kept != file) *kept = std::move(*file);
        ++kept;
    }
    const auto retried = kept - _files.begin();
    _files.erase(kept, older);
    const auto forgotten = retried - static_cast<std::ptrdiff_t>(kMaxRetried);
    if (forgotten > 0) _files.erase(_files.begin(), _files.begin() + forgotten);
}

}  // namespace prelta
