// The crash record: what the crash handlers write, and when.
#include "crash/CrashRecord.h"

#include <atomic>

#include "PreltaTrace.h"
#include "config/StartupConfig.h"
#include "crash/UtcOffset.h"
#include "file/TraceFile.h"

namespace prelta {

std::atomic<bool> CCrashRecord::_ended{false};

namespace {

bool armed = false;
crash::StampForm stampForm = crash::StampForm::kSeconds;
// Set by the first crash: a second one, in another thread or in the handler
// itself, writes nothing more.
std::atomic<bool> crashed{false};
static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler sets it");
char line[crash::kCrashLineSize];

// Disarms at the library's unload (and at the process's exit), so that no
// handler of a library that is gone stays installed.
struct DisarmedAtUnload {
    ~DisarmedAtUnload() { CCrashRecord::Disarm(); }
} disarmedAtUnload;

}  // namespace

void CCrashRecord::Arm(const StartupSettings& settings)
{
    if (armed || !settings.crashRecord) return;
    // The crash line's stamp has the form of the records' stamps.
    stampForm = settings.timeWithMilliseconds ? crash::StampForm::kMilliseconds
                                              : crash::StampForm::kSeconds;
    // The offset of local time before any record keeps one.
    const std::time_t now = platform::CurrentTime();
    crash::KeepUtcOffset(now, platform::LocalTime(now));
    crashed.store(false, std::memory_order_relaxed);
    _ended.store(false, std::memory_order_relaxed);
    armed = platform::InstallCrashHandlers(&CCrashRecord::Write, &CCrashRecord::Survived);
}

void CCrashRecord::Disarm()
{
    if (!armed) return;
    platform::RemoveCrashHandlers();
    armed = false;
}

// The line is written even when another thread holds the object's lock: that
// thread may be the one that crashed, or one that will never run again. Only
// with the lock held is the line counted, as a record of the file.
void CCrashRecord::Write(const platform::CrashFacts& facts)
{
    if (crashed.exchange(true, std::memory_order_acq_rel)) return;
    CPreltaTrace* const trace = CPreltaTrace::_instance.load(std::memory_order_acquire);
    if (trace == nullptr || trace->_outFile == nullptr) return;
    if (trace->_traceLevel.load(std::memory_order_relaxed) < 1) return;  // CRIT filtered out
    const bool held = trace->_fileLock.TryLock() == 0;
    const platform::OutputFile file = trace->_outFile->OpenFileForCrash();
    if (file.handle != -1) {
        if (facts.endsProcess) _ended.store(true, std::memory_order_relaxed);
        char stamp[crash::kLongestCrashStamp];
        const std::size_t stampLength = crash::FormatCrashStamp(stampForm, platform::CrashTimeNow(),
                                                                crash::KeptUtcOffset(), stamp);
        const std::size_t length = crash::BuildCrashLine(
            facts, std::string_view(stamp, stampLength), platform::kLineEnd, line, sizeof line);
        platform::WriteCrashLine(file, line, length);
        if (held) {
            trace->_recordCount.store(trace->_recordCount.load(std::memory_order_relaxed) + 1,
                                      std::memory_order_relaxed);
        }
    }
    if (held) trace->_fileLock.Unlock();
}

// The host went on: records are written again, and a later crash has its line.
void CCrashRecord::Survived()
{
    _ended.store(false, std::memory_order_relaxed);
    crashed.store(false, std::memory_order_release);
}

}  // namespace prelta
