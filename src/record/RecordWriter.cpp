// CPreltaTrace's record path: every Traceout call, and the file switch it makes.
#include "PreltaTrace.h"
#include "config/LevelReload.h"
#include "crash/CrashRecord.h"
#include "file/TraceFile.h"
#include "file/TraceFileName.h"
#include "object/NoThrow.h"
#include "object/TraceLock.h"
#include "platform/Platform.h"
#include "record/BatchLines.h"
#include "record/RecordLine.h"
#include "record/WriteTurn.h"

// WriteRecordOf is called as declared, with references to the host's
// strings, so that Traceout hands the call on as a jump: GCC would otherwise
// pass the strings' pieces one by one, partly on the stack.
#if defined(__has_attribute) && __has_attribute(noipa)
#define PRELTA_CALLED_AS_DECLARED __attribute__((noipa))
#else
#define PRELTA_CALLED_AS_DECLARED __attribute__((noinline))
#endif

namespace {

// Whether the level filter lets a record of level through.
bool Passes(int level, const std::atomic<int>& traceLevel)
{
    return level != 0 && level <= traceLevel.load(std::memory_order_relaxed);
}

// Whether TraceReload is on, laid out as the rare case: without the key a
// dropped record then returns straight after the test.
bool FollowsRunInfo(const std::unique_ptr<prelta::CLevelReload>& reload)
{
    return __builtin_expect(reload != nullptr, 0);
}

// Whether records are written in UTF-8. Read before the lock: start-up sets
// the mode before the object is published.
bool UsesUtf8(const std::unique_ptr<prelta::CRecordLine>& recordLine)
{
    return recordLine != nullptr && recordLine->UsesUtf8();
}

}  // namespace

void CPreltaTrace::Traceout(int level, const std::string& tag, const std::string& sourceFile,
                            int line, const std::string& text)
{
    if (DropsUnlocked(level)) return;
    WriteRecordOf(level, tag, sourceFile, line, text);
}

// Kept out of Traceout, so that the record's fields and its draft are not in
// Traceout's frame: a frame with them gets the stack protector's check, which
// a dropped record would pay for too.
PRELTA_CALLED_AS_DECLARED void CPreltaTrace::WriteRecordOf(int level, const std::string& tag,
                                                   const std::string& sourceFile, int line,
                                                   const std::string& text)
{
    WriteRecord({level, tag, sourceFile, line, text});
}

// A record the filter drops needs the lock only when a switch is due (or,
// with TraceReload, for a look at RunInfo.ini once a second), so dropped
// records neither wait for nor slow down the writers.
bool CPreltaTrace::DropsUnlocked(int level)
{
    if (Passes(level, _traceLevel) ||
        _recordCount.load(std::memory_order_relaxed) >= FILE_MAX_RECORD_COUNT) {
        return false;
    }
    if (FollowsRunInfo(_reload)) FollowRunInfoFromDrop();
    return true;
}

// The record path proper: lock, switch check, filter, stamp, write, count.
// The line but its time stamp is drafted first, so that the lock is not held
// for that. A thread that finds the lock held queues its draft and waits
// (record/WriteTurn.h); the thread that holds it writes its own record with
// those queued before it, in the order they came, in one write that never
// crosses a switch, and lets their threads go on once it returned. Each
// record takes the time under the lock, so the stamps within a file follow
// the clock. A failed write silences the file. A line that cannot even be
// built is dropped. Either way the record counts. A switch that cannot name
// the next file drops the record and changes nothing, so the next record
// tries again. With TraceReload a record may first follow RunInfo.ini
// (RunInfoFollowing.cpp), and one that a silent file drops is counted.
//
// Under the lock it calls nothing that waits for the loader lock, which a
// plugin holds while it traces from DllMain:
//   - the clock (GetSystemTimeAsFileTime, time) and, once a second, the
//     local time (the C runtime's first conversion, which does wait, was made
//     by instance before any lock);
//   - WriteFile under the file's append lock (a word in shared memory; a
//     waiter that finds it held checks the holder's process with OpenProcess),
//     or write(2); the heap for a line too large for the draft and longer
//     than before;
//   - at a switch, CloseHandle, MultiByteToWideChar, GetFullPathNameW and
//     CreateFileW, or close(2) and open(2);
//   - with TraceTime=ms, the clock (GetSystemTimePreciseAsFileTime, looked
//     up by start-up, or clock_gettime) and, once a second,
//     SystemTimeToTzSpecificLocalTime;
//   - with TraceEncoding=UTF-8, for a record beyond ASCII,
//     MultiByteToWideChar and WideCharToMultiByte on Windows;
//   - with TraceMaxFiles, as a file opens, DeleteFileA (DeleteFileW for a
//     long path) or unlink(2) of the run's older files;
//   - with TraceKeepRuns, at a switch, the listing of the trace file's folder
//     (FindFirstFileExW, FindNextFileW, FindClose and WideCharToMultiByte, or
//     opendir(3) and readdir(3)) and CreateFileW or open(2) of new names;
//   - with TraceReload, once a second, GetFileAttributesExA or stat(2) of
//     RunInfo.ini, after a change GetPrivateProfileStringA or its read, and
//     for a silent file its open.
// tests/PluginLoadTestWin32.cpp makes those of the default settings while a
// plugin's DllMain keeps the loader lock. Queued records wait outside the
// lock, spinning on words of their own.
//
// Flattened: the draft, the lock, the stamp and the write are inlined into
// one function, so that an ordinary record makes no call but the clock's and
// the write's. What is rare stays out of it, marked noinline where it is
// defined: the switch (SwitchFile, OpenFileAndTrunc), the look at
// RunInfo.ini, a silent file's count, the stamp of a new second, a line built
// outside its draft and the queue (WriteInTurn).
[[gnu::flatten]] void CPreltaTrace::WriteRecord(const prelta::RecordFields& record)
{
    prelta::CRecordDraft draft(record, prelta::platform::kLineEnd, UsesUtf8(_recordLine));
    const int taken = _fileLock.TryLock();
    if (taken != 0 || prelta::CWriteTurn::QueueHasRecords()) {
        return WriteInTurn(taken, record.level, draft);
    }
    const CTraceLock lock(_fileLock, CTraceLock::kTaken);
    const std::time_t now = prelta::platform::CurrentTime();
    if (FollowsRunInfo(_reload) && _reload->IsDue(now)) FollowRunInfo(now);
    WriteOne(record.level, draft, now);
}

// The lock held by another thread, or records of others queued: the record
// waits in the queue until another thread's write carried it, or this thread
// writes it, with the queued ones, itself.
[[gnu::noinline]] void CPreltaTrace::WriteInTurn(int taken, int level, prelta::CRecordDraft& draft)
{
    prelta::CWriteTurn turn(_fileLock, taken, draft, level);
    if (!turn.Writes()) return;  // another thread's write carried the line
    const std::time_t now = prelta::platform::CurrentTime();
    if (FollowsRunInfo(_reload) && _reload->IsDue(now)) FollowRunInfo(now);
    if (!turn.TakesBatch()) return WriteOne(level, draft, now);
    WriteBatch(turn, turn.Batch(), now);
}

// Under the lock, after the switch check: whether a record of level is
// written. The filter and a silent or closed file drop it (counted with
// TraceReload), and after a crash line nothing follows it.
inline bool CPreltaTrace::GoesOut(int level, std::time_t now)
{
    if (!Passes(level, _traceLevel) || IsSilent() || !_outFile->IsOpen()) {
        if (FollowsRunInfo(_reload)) CountDropWhileSilent(level, now);
        return false;
    }
    return !prelta::CCrashRecord::HasEnded();  // the crash line stays last
}

// One record, written from its draft.
void CPreltaTrace::WriteOne(int level, prelta::CRecordDraft& draft, std::time_t now)
{
    if (_recordCount.load(std::memory_order_relaxed) >= FILE_MAX_RECORD_COUNT) {
        if (!SwitchFile()) return;
        OpenFileAndTrunc();
    }
    if (!GoesOut(level, now)) return;
    prelta::RunsWithoutThrowing([&] {
        const std::string_view line = _recordLine->Stamp(draft, now);
        _outFile->Write(line.data(), line.size());
        _recordLine->Trim();
    });
    _recordCount.store(_recordCount.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

// Several records, their lines copied into one buffer and written together,
// with those that arrived while the others were copied. The lines go out
// before a switch, and before one that does not fit beside them; each
// record counts once the write that carried it returned, and its thread goes
// on then. A thread that unwinds from a cancelled write leaves the records it
// did not write to their own threads (record/WriteTurn.h).
[[gnu::noinline]] void CPreltaTrace::WriteBatch(prelta::CWriteTurn& turn,
                                                const prelta::RecordBatch& batch,
                                                std::time_t now)
{
    prelta::CBatchLines lines;
    int uncounted = 0;
    const auto writeOut = [&](std::size_t released) {
        lines.WriteTo(*_outFile);
        CountRecords(uncounted);
        uncounted = 0;
        turn.Release(released);
    };
    for (std::size_t i = 0; i < batch.count || (i == batch.count && turn.TakeLate()); ++i) {
        const prelta::QueuedRecord& queued = *batch.records[i];
        if (_recordCount.load(std::memory_order_relaxed) + uncounted >= FILE_MAX_RECORD_COUNT) {
            writeOut(i);
            if (!SwitchFile()) continue;
            OpenFileAndTrunc();
        }
        if (!GoesOut(queued.level, now)) continue;
        prelta::RunsWithoutThrowing([&] {
            const prelta::CRecordLine::StampedLine line =
                _recordLine->StampApart(*queued.draft, now);
            if (!lines.Fits(line)) writeOut(i);
            if (lines.Fits(line)) {
                lines.Add(line);
            } else {
                const std::string_view whole = line.Joined();
                _outFile->Write(whole.data(), whole.size());
            }
            _recordLine->Trim();
        });
        ++uncounted;
    }
    writeOut(batch.count);
}

void CPreltaTrace::CountRecords(int count)
{
    _recordCount.store(_recordCount.load(std::memory_order_relaxed) + count,
                       std::memory_order_relaxed);
}

// The next name is made first, the one step that can fail (memory): false
// then, with the path and the file as they were.
[[gnu::noinline]] bool CPreltaTrace::SwitchFile()
{
    std::string next;
    if (!prelta::RunsWithoutThrowing([&] { next = prelta::NextTraceFilePath(_outFilePath); })) {
        return false;
    }
    _outFilePath.swap(next);
    CloseFile();
    return true;
}
