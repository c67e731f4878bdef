// The record path: every Traceout call, and the file switch it makes.
#include <ctime>
#include <new>

#include "PreltaTrace.h"
#include "RecordLine.h"
#include "TraceFileName.h"
#include "TraceLock.h"

namespace {

// Whether the level filter lets a record of level through.
bool Passes(int level, const std::atomic<int>& traceLevel)
{
    return level != 0 && level <= traceLevel.load(std::memory_order_relaxed);
}

}  // namespace

void CPreltaTrace::Traceout(int level, const std::string& tag, const std::string& sourceFile,
                            int line, const std::string& text)
{
    // A record the filter drops needs the lock only when a switch is due, so
    // dropped records neither wait for nor slow down the writers.
    const bool passes = Passes(level, _traceLevel);
    if (!passes && _recordCount.load(std::memory_order_relaxed) < FILE_MAX_RECORD_COUNT) return;
    TraceoutLocked(passes, level, tag, sourceFile, line, text);
}

// The record path proper: lock, switch check, filter, format, write, count.
// The filter's verdict on the level comes from Traceout, which decided it
// already; here it meets the stream's state.
void CPreltaTrace::TraceoutLocked(bool passes, int level, const std::string& tag,
                                  const std::string& sourceFile, int line, const std::string& text)
{
    CTraceLock lock(_fileLock);
    if (_recordCount.load(std::memory_order_relaxed) >= FILE_MAX_RECORD_COUNT) {
        SwitchFile();
        OpenFileAndTrunc();
    }
    if (!passes || _outFile.fail() || !_outFile.is_open()) return;
    WriteRecord(level, tag, sourceFile, line, text);
    _recordCount.store(_recordCount.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

// One write and one flush of the whole line. A failed write fails the stream,
// which silences the object; a line that cannot even be built is dropped.
// The stream keeps its buffer although every line is flushed at once: the
// flush hands the line to the system in one write(2), where an unbuffered
// stream would use writev(2), which the kernel serves more slowly.
void CPreltaTrace::WriteRecord(int level, const std::string& tag, const std::string& sourceFile,
                               int line, const std::string& text)
{
    try {
        const std::string& record =
            _recordLine->Format(std::time(nullptr), level, tag, sourceFile, line, text);
        std::streambuf* file = _outFile.rdbuf();
        const auto length = static_cast<std::streamsize>(record.size());
        if (file->sputn(record.data(), length) != length || file->pubsync() != 0) {
            _outFile.setstate(std::ios::badbit);
        }
        _recordLine->Trim();
    } catch (const std::bad_alloc&) {
    }
}

void CPreltaTrace::SwitchFile()
{
    _outFilePath = prelta::NextTraceFilePath(_outFilePath);
    if (_outFile.is_open()) _outFile.close();
}
