// The trace object's lifecycle and accessors.
#include "PreltaTrace.h"

#include <mutex>

#include "RecordLine.h"
#include "TraceFile.h"
#include "TraceLock.h"
#include "platform/Platform.h"

const int CPreltaTrace::FILE_MAX_RECORD_COUNT;
std::atomic<CPreltaTrace*> CPreltaTrace::_instance{nullptr};

namespace {

// Makes two racing first calls of instance() build one object between them.
std::mutex& CreationMutex()
{
    static std::mutex mutex;
    return mutex;
}

}  // namespace

CPreltaTrace* CPreltaTrace::instance(const std::string& name)
{
    CPreltaTrace* existing = _instance.load(std::memory_order_acquire);
    if (existing != nullptr) return existing;

    std::lock_guard<std::mutex> creating(CreationMutex());
    existing = _instance.load(std::memory_order_acquire);
    if (existing != nullptr) return existing;

    auto* created = new CPreltaTrace(name);
    // Locked before it is published: a thread that gets it now waits in
    // Traceout until start-up has opened the file.
    CTraceLock lock(created->_fileLock);
    _instance.store(created, std::memory_order_release);
    created->init();
    return created;
}

void CPreltaTrace::destroy()
{
    delete _instance.exchange(nullptr, std::memory_order_acq_rel);
}

CPreltaTrace::CPreltaTrace(const std::string& /*name*/)
    : _traceLevel(4),
      _outFile(new prelta::CTraceFile),
      _recordCount(0),
      _recordLine(new prelta::CRecordLine(prelta::platform::kLineEnd))
{
    // Without a lock the object stays silent rather than write unsynchronised.
    if (_fileLock.Create() != 0) _outFile->Silence();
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

std::string CPreltaTrace::GetOutFilePath()
{
    CTraceLock lock(_fileLock);
    return _outFilePath;
}

void CPreltaTrace::SetOutFilePath(const std::string& path)
{
    CTraceLock lock(_fileLock);
    CloseFile();
    _outFilePath = path;
    OpenFileAndTrunc();
}
