// TraceReload: the trace object follows TraceLevel in RunInfo.ini while the
// host runs, and tries a silent trace file again, from inside the host's own
// calls: once a second at most, from whichever record comes first, written
// or dropped.
#include <cstdio>
#include <new>

#include "PreltaTrace.h"
#include "config/LevelReload.h"
#include "config/StartupConfig.h"
#include "file/TraceFile.h"
#include "file/TraceFileBound.h"
#include "file/TraceFileSequence.h"
#include "object/NoThrow.h"
#include "object/TraceLock.h"
#include "platform/Platform.h"
#include "record/RecordLine.h"

namespace {

// "2026-12-26 00:35:33", the local time of a calendar time.
std::string LocalTimeText(std::time_t time)
{
    const std::tm local = prelta::platform::LocalTime(time);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

// The decimal text of a count, without std::to_string, whose digit table a
// sanitizer build would export from the library.
std::string CountText(unsigned long long count)
{
    char text[24];
    std::snprintf(text, sizeof text, "%llu", count);
    return text;
}

// The text of the first record written to a file that was silent.
std::string ReopenedText(const prelta::CLevelReload::SilentDrops& drops)
{
    return "the trace file is written again: " + CountText(drops.count) +
           (drops.count == 1 ? " record" : " records") + " dropped since " +
           LocalTimeText(drops.since) + ", when it could not be written";
}

}  // namespace

// A dropped record looks at the clock only every so many drops (the
// platform's count), at a coarse clock that costs little, then at the
// calendar time once a second, and takes the lock only when a look is due.
// Never inlined, so that a dropped record without TraceReload saves no
// registers for this path and returns after the level and count tests.
[[gnu::noinline]] void CPreltaTrace::FollowRunInfoFromDrop()
{
    if (!prelta::platform::CountDroppedRecord()) return;
    if (!_reload->TakesDropLook(prelta::platform::CoarseMonotonicSeconds())) return;
    const std::time_t now = prelta::platform::CurrentTime();
    if (!_reload->IsDue(now)) return;
    CTraceLock lock(_fileLock);
    FollowRunInfo(now);
}

// Under the lock. The level read holds from the next record on.
[[gnu::noinline]] void CPreltaTrace::FollowRunInfo(std::time_t now)
{
    if (!_reload->TakesLook(now)) return;
    prelta::RunsWithoutThrowing([&] {
        const std::optional<int> level = _reload->LookAtRunInfo();
        if (level.has_value()) _traceLevel.store(*level, std::memory_order_relaxed);
    });
    if (IsSilent()) ReopenSilentFile(now);
}

[[gnu::noinline]] void CPreltaTrace::CountDropWhileSilent(int level, std::time_t now)
{
    if (IsSilent() && level != 0 && level <= _traceLevel.load(std::memory_order_relaxed)) {
        _reload->CountSilentDrop(now);
    }
}

// The file is opened for appending, so that what it holds stays, and its
// first record, written as any record is, on a line of its own, says what was
// dropped meanwhile. With TraceKeepRuns that is the file of the sequence the
// object made last; only an object that has made none yet (its folder was
// missing) makes the next free one, as a switch does. A new file at each try
// would leave an empty file a second while a disk stays full, and with
// TraceMaxFiles remove the files that hold the records.
// An object that start-up could not finish has no _reload: its silence is
// never tried again.
void CPreltaTrace::ReopenSilentFile(std::time_t now)
{
    _reload->NoteSilence(now);
    if (_outFile == nullptr) return;
    _outFile->Recover();
    if (_fileSequence != nullptr && !_fileSequence->MadeLast(_outFilePath)) {
        OpenFileAndTrunc();
        if (!_outFile->IsOpen()) return;
        WriteReopenedRecord();
        return;
    }
    const bool partLine = prelta::platform::EndsPartWayThroughALine(_outFilePath);
    _outFile->OpenToAppend(_outFilePath);
    if (!_outFile->IsOpen()) return;
    // The part of a record that a failed write left ends its line first.
    if (partLine)
        _outFile->Write(prelta::platform::kLineEnd.data(), prelta::platform::kLineEnd.size());
    if (_fileBound != nullptr) _fileBound->FileStarted(_outFilePath);
    WriteReopenedRecord();
}

void CPreltaTrace::WriteReopenedRecord()
{
    const prelta::CLevelReload::SilentDrops drops = _reload->SilentDropsSoFar();
    prelta::RunsWithoutThrowing([&] {
        const std::string tag = "TRACE";
        const std::string sourceFile = "PreltaTrace";
        const std::string text = ReopenedText(drops);
        WriteRecord({1, tag, sourceFile, 0, text});
    });
    if (!IsSilent()) _reload->ForgetSilentDrops();
}
