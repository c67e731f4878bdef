// CPreltaTrace's lifecycle (instance, destroy, the constructor and the
// destructor) and its accessors; the record path is in record/RecordWriter.cpp,
// start-up in config/StartupConfig.cpp, the file's opening in
// file/TraceFileOpening.cpp.
#include "PreltaTrace.h"

#include <new>

#include "config/LevelReload.h"
#include "config/StartupConfig.h"
#include "crash/CrashRecord.h"
#include "file/TraceFile.h"
#include "file/TraceFileBound.h"
#include "file/TraceFileSequence.h"
#include "object/NoThrow.h"
#include "object/TraceLock.h"
#include "platform/Platform.h"
#include "record/RecordLine.h"
#include "record/WriteTurn.h"

const int CPreltaTrace::FILE_MAX_RECORD_COUNT;
std::atomic<CPreltaTrace*> CPreltaTrace::_instance{nullptr};

namespace {

// Holds the creation lock, which makes two racing first calls of instance()
// build one object between them, and keeps destroy() from deleting an object
// that is still being started.
class CCreating
{
public:
    CCreating() { prelta::platform::LockCreation(); }
    ~CCreating() { prelta::platform::UnlockCreation(); }

    CCreating(const CCreating&) = delete;
    CCreating& operator=(const CCreating&) = delete;
};

// The one object lives in storage of its own, so that making it needs no heap
// and cannot fail: instance() always has an object to return.
alignas(CPreltaTrace) unsigned char objectStorage[sizeof(CPreltaTrace)];

// The settings from RunInfo.ini and the folders; false when memory ran out
// while they were read.
bool FindStartupSettings(prelta::StartupSettings& settings)
{
    return prelta::RunsWithoutThrowing([&] { settings = prelta::ReadStartupSettings(); });
}

}  // namespace

CPreltaTrace* CPreltaTrace::instance(const std::string& name)
{
    CPreltaTrace* existing = _instance.load(std::memory_order_acquire);
    if (existing != nullptr) return existing;

    // Start-up asks the system for the folders, RunInfo.ini and the first
    // local-time conversion before it takes any lock: on Windows these may
    // wait for the loader lock, which a plugin holds while its DllMain or
    // global constructor traces, and that plugin must never wait for a lock
    // held by a thread that waits for it. Racing first calls each do this
    // work; the one that makes the object uses its own findings.
    prelta::StartupSettings settings;
    const bool found = FindStartupSettings(settings);
    prelta::platform::PrepareLocalTime();

    const CCreating creating;
    existing = _instance.load(std::memory_order_acquire);
    if (existing != nullptr) return existing;

    // Nothing in the constructor or in init throws or can be cancelled (the
    // opens and closes defer cancellation), so the object is always started.
    CPreltaTrace* const created = new (objectStorage) CPreltaTrace(name);
    {
        CTraceLock lock(created->_fileLock);
        created->init(found ? &settings : nullptr);
    }
    if (found) prelta::CCrashRecord::Arm(settings);
    // Published only once started: no thread ever sees the constructor's
    // level or an unopened file. A thread that comes meanwhile waits on the
    // creation lock above.
    _instance.store(created, std::memory_order_release);
    return created;
}

void CPreltaTrace::destroy()
{
    const CCreating creating;
    CPreltaTrace* existing = _instance.exchange(nullptr, std::memory_order_acq_rel);
    prelta::CCrashRecord::Disarm();
    if (existing != nullptr) existing->~CPreltaTrace();
}

CPreltaTrace::CPreltaTrace(const std::string& /*name*/)
    : _traceLevel(4),
      _outFile(new (std::nothrow) prelta::CTraceFile),
      _recordLine(new (std::nothrow) prelta::CRecordLine),
      _recordCount(0)
{
    // Without a lock the object stays silent rather than write unsynchronised;
    // without its line buffer it could not build a record; with a queue that
    // a fork could leave holding gone threads' records, a child would write
    // them again.
    if (_fileLock.Create() != 0 || _recordLine == nullptr || !prelta::PrepareRecordQueue()) {
        Silence();
    }
}

CPreltaTrace::~CPreltaTrace()
{
    CTraceLock lock(_fileLock);
    CloseFile();
}

int CPreltaTrace::GetTraceLevel()
{
    return _traceLevel.load(std::memory_order_relaxed);
}

void CPreltaTrace::SetTraceLevel(int level)
{
    _traceLevel.store(level, std::memory_order_relaxed);
}

// An object without a lock has no path: its start-up could not finish.
std::string CPreltaTrace::GetOutFilePath()
{
    CTraceLock lock(_fileLock);
    if (!lock.Holds()) return std::string();
    return prelta::platform::NarrowOfPath(_outFilePath);
}

// The new path is copied first, the one step that can fail: then the object
// keeps its path and file, so that GetOutFilePath() still names the file the
// records go to. An object without a lock stays as it is.
void CPreltaTrace::SetOutFilePath(const std::string& path)
{
    prelta::RunsWithoutThrowing([&] {
        std::string newPath(path);
        CTraceLock lock(_fileLock);
        if (!lock.Holds()) return;
        CloseFile();
        _outFilePath.swap(newPath);
        OpenFileAndTrunc();
    });
}
