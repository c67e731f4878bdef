#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "PreltaTraceExport.h"
#include "TraceMutex.h"

namespace prelta {
class CCrashRecord;
class CRecordLine;
class CTraceFile;
class CTraceFileBound;
class CTraceFileSequence;
struct RecordFields;
struct StartupSettings;
}  // namespace prelta

// The process's one trace object. Obtain it with instance() before other
// threads use the library, call Traceout and the accessors from any thread,
// and call destroy() last, when no other call is running.
//
// Records whose level is not 0 and not above the configured level are written
// as one flushed line each to the trace file; after FILE_MAX_RECORD_COUNT
// records tracing moves on to the next file. Nothing is ever reported to the
// host: a record that cannot be written is dropped, and instance() neither
// throws nor returns an object that is not yet started.
class PRELTATRACE_API CPreltaTrace
{
public:
    static const int FILE_MAX_RECORD_COUNT = 3000;

    static CPreltaTrace* instance(const std::string& name);
    static void destroy();

    void Traceout(int level, const std::string& tag, const std::string& sourceFile, int line,
                  const std::string& text);

    int GetTraceLevel();
    void SetTraceLevel(int level);
    std::string GetOutFilePath();
    void SetOutFilePath(const std::string& path);

    CPreltaTrace(const CPreltaTrace&) = delete;
    CPreltaTrace& operator=(const CPreltaTrace&) = delete;

private:
    explicit CPreltaTrace(const std::string& name);
    ~CPreltaTrace();

    // Starts the object from the settings found before it was made; null
    // when they could not be found (memory ran out).
    void init(prelta::StartupSettings* found);
    void OpenFileAndTrunc();
    void OpenFileToAppend();
    void CloseFile();
    // Silent: nothing is opened or written until the object is destroyed.
    bool IsSilent() const;
    void Silence();
    bool SwitchFile();
    int GetFileSize(const std::string& path);

    void WriteRecord(const prelta::RecordFields& record);

    // Atomic so that a record the filter drops is decided without the lock.
    std::atomic<int> _traceLevel;
    std::string _outFilePath;
    CTraceMutex _fileLock;
    // Closed, open or silent (prelta::CTraceFile). Silent from a failed open,
    // write or close, or a start-up that could not finish, until the object is
    // destroyed.
    std::unique_ptr<prelta::CTraceFile> _outFile;
    // Written only under _fileLock; read without it to skip dropped records.
    std::atomic<int> _recordCount;
    // The reused line buffer and timestamp cache, so writing allocates nothing.
    std::unique_ptr<prelta::CRecordLine> _recordLine;
    // With TraceMaxFiles, removes the run's files beyond the newest ones.
    std::unique_ptr<prelta::CTraceFileBound> _fileBound;
    // With TraceKeepRuns, makes each file the object opens a new one of the
    // sequence, and keeps the sequence within TraceMaxFiles; null without.
    std::unique_ptr<prelta::CTraceFileSequence> _fileSequence;

    static std::atomic<CPreltaTrace*> _instance;

    friend struct CPreltaTraceTestAccess;
    friend class prelta::CCrashRecord;
};

#include "PreltaTraceMacros.h"
