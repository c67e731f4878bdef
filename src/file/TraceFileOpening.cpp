// Every opening and closing of the trace file: emptied (or, with
// TraceKeepRuns, made new) at start-up, by SetOutFilePath and at a file
// switch; reopened for appending with the record
// count taken from the lines it already holds; closed.
#include <algorithm>
#include <climits>
#include <fstream>

#include "PreltaTrace.h"
#include "file/TraceFile.h"
#include "file/TraceFileBound.h"
#include "file/TraceFileSequence.h"

// Each file it opens is a file of the run, which the bound of TraceMaxFiles
// counts from. With TraceKeepRuns nothing is emptied: the object goes on in a
// new file of the path's sequence, which the path then names.
void CPreltaTrace::OpenFileAndTrunc()
{
    _recordCount.store(0, std::memory_order_relaxed);
    if (_fileSequence != nullptr) {
        if (!IsSilent()) _fileSequence->OpenNext(_outFilePath, *_outFile);
        return;
    }
    if (!IsSilent()) _outFile->OpenTruncated(_outFilePath);
    if (_fileBound != nullptr && !IsSilent()) _fileBound->FileStarted(_outFilePath);
}

void CPreltaTrace::OpenFileToAppend()
{
    _recordCount.store(GetFileSize(_outFilePath), std::memory_order_relaxed);
    if (!IsSilent()) _outFile->OpenToAppend(_outFilePath);
}

void CPreltaTrace::CloseFile()
{
    if (_outFile != nullptr) _outFile->Close();
}

// An object that could not make its file (memory ran out) is silent too.
bool CPreltaTrace::IsSilent() const
{
    return _outFile == nullptr || _outFile->IsSilent();
}

void CPreltaTrace::Silence()
{
    if (_outFile != nullptr) _outFile->Silence();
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
