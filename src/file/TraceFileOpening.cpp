// CPreltaTrace's opening and closing of the trace file: emptied (or, with
// TraceKeepRuns, made new) at start-up, by SetOutFilePath and at a file
// switch; closed.
#include "PreltaTrace.h"
#include "file/TraceFile.h"
#include "file/TraceFileBound.h"
#include "file/TraceFileSequence.h"

// Each file it opens is a file of the run, which the bound of TraceMaxFiles
// counts from. With TraceKeepRuns nothing is emptied: the object goes on in a
// new file of the path's sequence, which the path then names.
[[gnu::noinline]] void CPreltaTrace::OpenFileAndTrunc()
{
    _recordCount.store(0, std::memory_order_relaxed);
    if (_fileSequence != nullptr) {
        if (!IsSilent()) _fileSequence->OpenNext(_outFilePath, *_outFile);
        return;
    }
    if (!IsSilent()) _outFile->OpenTruncated(_outFilePath);
    if (_fileBound != nullptr && !IsSilent()) _fileBound->FileStarted(_outFilePath);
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
