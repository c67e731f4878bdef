// Reopening a trace file for appending, with the record count taken from the
// lines it already holds.
#include <algorithm>
#include <climits>

#include "PreltaTrace.h"

void CPreltaTrace::OpenFileToAppend()
{
    _recordCount.store(GetFileSize(_outFilePath), std::memory_order_relaxed);
    if (!_outFile.fail() && !_outFile.is_open()) {
        _outFile.open(_outFilePath, std::ios::out | std::ios::app);
    }
}

// The number of lines in the file at path, however long they are: an empty
// line counts, and so does a last line without a newline. 0 when the file
// cannot be read.
int CPreltaTrace::GetFileSize(const std::string& path)
{
    std::ifstream file(path);
    if (!file.is_open()) return 0;
    long long lines = 0;
    bool lineOpen = false;  // characters read since the last newline
    char chunk[8192];
    while (file.read(chunk, sizeof chunk) || file.gcount() > 0) {
        const std::streamsize length = file.gcount();
        lines += std::count(chunk, chunk + length, '\n');
        lineOpen = chunk[length - 1] != '\n';
    }
    if (lineOpen) ++lines;
    return static_cast<int>(std::min<long long>(lines, INT_MAX));
}
