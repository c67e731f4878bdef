// The trace file's states; the system calls are in src/platform/.
#include "TraceFile.h"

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

void CTraceFile::Open(const std::string& path, platform::FileMode mode)
{
    // An open file is kept, not replaced: to move to another path, Close must come first.
    if (_silent || IsOpen()) return;
    _file = platform::OpenFile(path, mode);
    if (!IsOpen()) Silence();
}

void CTraceFile::Close()
{
    if (!IsOpen()) return;
    platform::CloseFile(_file);
    // A fresh OutputFile reads as closed, so a second Close does nothing; _silent keeps its value.
    _file = platform::OutputFile();
}

}  // namespace prelta
