#pragma once

#include <atomic>
#include <ctime>
#include <memory>
#include <string>
#if __cplusplus >= 201703L
#  include <string_view>
#endif

#include "PreltaTraceExport.h"
#include "TraceMutex.h"

namespace prelta {
class CCrashRecord;
class CLevelReload;
class CRecordDraft;
class CRecordLine;
class CWriteTurn;
struct RecordBatch;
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
//
// Only the public members are exported, each on its own.
class CPreltaTrace
{
public:
    PRELTATRACE_API static const int FILE_MAX_RECORD_COUNT = 3000;

    PRELTATRACE_API static CPreltaTrace* instance(const std::string& name);
    PRELTATRACE_API static void destroy();

    PRELTATRACE_API void Traceout(int level, const std::string& tag, const std::string& sourceFile,
                                  int line, const std::string& text);

    PRELTATRACE_API int GetTraceLevel();
    PRELTATRACE_API void SetTraceLevel(int level);
    PRELTATRACE_API std::string GetOutFilePath();
    PRELTATRACE_API void SetOutFilePath(const std::string& path);

#if __cplusplus >= 201703L
    // The same for text in UTF-16, and for text declared UTF-8, which is never
    // read through the ANSI code page. Every piece of the line is written in
    // one encoding: UTF-8 with TraceEncoding=UTF-8 (and on Linux), otherwise
    // on Windows the ANSI code page, with "?" for each character it cannot
    // spell. Ill-formed text becomes U+FFFD in UTF-8.
    PRELTATRACE_API void Traceout(int level, std::u16string_view tag,
                                  std::u16string_view sourceFile, int line,
                                  std::u16string_view text);
    PRELTATRACE_API void TraceoutUtf8(int level, std::string_view tag, std::string_view sourceFile,
                                      int line, std::string_view text);
    // The trace file's path in UTF-16, and a new one named in UTF-16, which
    // on Windows may hold characters the ANSI code page cannot spell; the
    // narrow GetOutFilePath then gives those as "?".
    PRELTATRACE_API std::u16string GetOutFilePathUtf16();
    PRELTATRACE_API void SetOutFilePath(std::u16string_view path);

#  if defined(_WIN32)
    // wchar_t is UTF-16 on Windows.
    void Traceout(int level, std::wstring_view tag, std::wstring_view sourceFile, int line,
                  std::wstring_view text)
    {
        Traceout(level, AsUtf16(tag), AsUtf16(sourceFile), line, AsUtf16(text));
    }
    std::wstring GetOutFilePathW()
    {
        const std::u16string path = GetOutFilePathUtf16();
        return std::wstring(path.begin(), path.end());
    }
    void SetOutFilePath(std::wstring_view path)
    {
        SetOutFilePath(AsUtf16(path));
    }
#  endif
#endif

    CPreltaTrace(const CPreltaTrace&) = delete;
    CPreltaTrace& operator=(const CPreltaTrace&) = delete;

private:
    explicit CPreltaTrace(const std::string& name);
    ~CPreltaTrace();

    // Starts the object from the settings found before it was made; null
    // when they could not be found (memory ran out).
    void init(prelta::StartupSettings* found);
    void OpenFileAndTrunc();
    void CloseFile();
    // Silent: nothing is opened or written until the object is destroyed.
    bool IsSilent() const;
    void Silence();
    bool SwitchFile();

    void WriteRecord(const prelta::RecordFields& record);
    // Under the lock: the switch check, the filter, the stamp, the write and
    // the count of one record, or of the records of a batch.
    void WriteInTurn(int taken, int level, prelta::CRecordDraft& draft);
    bool GoesOut(int level, std::time_t now);
    void WriteOne(int level, prelta::CRecordDraft& draft, std::time_t now);
    void WriteBatch(prelta::CWriteTurn& turn, const prelta::RecordBatch& batch, std::time_t now);
    void CountRecords(int count);
    void WriteRecordOf(int level, const std::string& tag, const std::string& sourceFile, int line,
                       const std::string& text);
    // Whether the level filter drops a record of level without the lock: it
    // does not pass, and no file switch is due. With TraceReload such a
    // record may first look at RunInfo.ini.
    bool DropsUnlocked(int level);

#if __cplusplus >= 201703L && defined(_WIN32)
    static std::u16string_view AsUtf16(std::wstring_view text)
    {
        return std::u16string_view(reinterpret_cast<const char16_t*>(text.data()), text.size());
    }
#endif

    // With TraceReload (object/RunInfoFollowing.cpp): once a second the level
    // from RunInfo.ini and another try of a silent file, from the lock-free
    // path of dropped records or under the lock; and the records a silent
    // file drops, counted for the record that reports them.
    void StartFollowingRunInfo(const prelta::StartupSettings& settings);
    void FollowRunInfoFromDrop();
    void FollowRunInfo(std::time_t now);
    void CountDropWhileSilent(int level, std::time_t now);
    void ReopenSilentFile(std::time_t now);
    void WriteReopenedRecord();

    // Atomic so that a record the filter drops is decided without the lock.
    std::atomic<int> _traceLevel;
    std::string _outFilePath;
    CTraceMutex _fileLock;
    // Closed, open or silent (prelta::CTraceFile). Silent from a failed open,
    // write or close, or a start-up that could not finish, until the object is
    // destroyed.
    std::unique_ptr<prelta::CTraceFile> _outFile;
    // The reused line buffer and timestamp cache, so writing allocates nothing.
    std::unique_ptr<prelta::CRecordLine> _recordLine;
    // With TraceMaxFiles, removes the run's files beyond the newest ones.
    std::unique_ptr<prelta::CTraceFileBound> _fileBound;
    // With TraceReload, what follows RunInfo.ini; null without it. Made at
    // start-up and kept to the end, so that dropped records read it without
    // the lock.
    std::unique_ptr<prelta::CLevelReload> _reload;
    // With TraceKeepRuns, makes each file the object opens a new one of the
    // sequence, and keeps the sequence within TraceMaxFiles; null without.
    std::unique_ptr<prelta::CTraceFileSequence> _fileSequence;
    // Written only under _fileLock; read without it to skip dropped records.
    // On a cache line of its own: the writer stores it for every record, and
    // the fields above are read by every Traceout of every thread.
    alignas(64) std::atomic<int> _recordCount;

    static std::atomic<CPreltaTrace*> _instance;

    friend struct CPreltaTraceTestAccess;
    friend class prelta::CCrashRecord;
    friend struct CPreltaTraceUnloading;
    friend struct CPreltaTraceCInterface;
};

#include "PreltaTraceMacros.h"
