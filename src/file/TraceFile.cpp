// The trace file's states; the system calls are in src/platform/.
#include "file/TraceFile.h"

namespace prelta {

CTraceFile::~CTraceFile()
{
    Close();
}

void CTraceFile::OpenTruncated(const std::string& path)
{
    Open(path, platform::FileMode::kTruncate);
}

void CTraceFile::OpenToAppend(const std::string& path)
{
    Open(path, platform::FileMode::kAppend);
}

bool CTraceFile::OpenNew(const std::string& path)
{
    if (_state != State::kClosed) return true;
    const platform::OutputFile opened = platform::OpenFile(path, platform::FileMode::kCreateNew);
    if (opened.nameTaken) return false;
    Become(opened.IsOpen() ? State::kOpen : State::kSilent, opened);
    return true;
}

void CTraceFile::Open(const std::string& path, platform::FileMode mode)
{
    if (_state != State::kClosed) return;
    const platform::OutputFile opened = platform::OpenFile(path, mode);
    Become(opened.IsOpen() ? State::kOpen : State::kSilent, opened);
}

void CTraceFile::Close()
{
    if (_state == State::kOpen) Become(State::kClosed, platform::OutputFile());
}

void CTraceFile::Silence()
{
    Become(State::kSilent, platform::OutputFile());
}

void CTraceFile::Recover()
{
    if (_state == State::kSilent) _state = State::kClosed;
}

// Leaving the open state closes the file; a close that fails silences it, as
// the data it held may not all have reached the disk. Only Recover leaves the
// silent state.
void CTraceFile::Become(State next, platform::OutputFile file)
{
    if (_state == State::kSilent) return;
    _openHandle.store(-1, std::memory_order_release);
    if (_state == State::kOpen && !platform::CloseFile(_file)) next = State::kSilent;
    _file = next == State::kOpen ? file : platform::OutputFile();
    _state = next;
    _openAppendLock.store(_file.appendLock, std::memory_order_relaxed);
    _openHandle.store(_file.handle, std::memory_order_release);
}

}  // namespace prelta
