/*
 * Builds the list of ways the harness runs: the floors on bare Windows and C runtime calls, the
 * DLL's own ways, and the single pieces a record is made of. Each builder returns a Way whose
 * before, body and after share one file or handle through a shared_ptr, so copies of the Way still
 * work on the same state. Opening and closing go into before and after, which are not timed,
 * unless they are what is being measured. Failures come back as the result of body, and the way
 * names are the keys by which the report finds its figures.
 */
#include "Ways.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <memory>
#include <thread>

#include "CallFloor.h"
#include "PreltaTrace.h"
#include "PreltaTraceC.h"
#include "TraceStart.h"

namespace fs = std::filesystem;

namespace winbench {

// Built at the first call and unchanged afterwards, so several threads can read it at once and the
// reference stays valid for the whole run.
const Record& SampleRecord()
{
    static const Record record{"BENCH", "C:\\dev\\src\\core\\worker.cpp", 42,
                               "queue drained; 17 queued"};
    return record;
}

// A finished line in the form of a trace record. The floors build it once and write it again and
// again, so formatting and reading the clock are not part of their figures.
std::string SampleLine()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "[%4d-%02d-%02d %02d:%02d:%02d]", now.wYear, now.wMonth,
                  now.wDay, now.wHour, now.wMinute, now.wSecond);
    const Record& record = SampleRecord();
    const std::string& path = record.sourceFile;
    return std::string(stamp) + " WARN " + record.tag + " " +
           path.substr(path.find_last_of('\\') + 1) + "(line " + std::to_string(record.line) +
           "):  " + record.text + "\r\n";
}

namespace {

// A floor's file, opened for every sample as the trace DLL opens its own:
// truncated, shared for reading and writing.
struct FloorFile {
    // Serves either a Windows handle or a C stream; a way opens one of the two, and the other
    // keeps its empty value.
    fs::path path;
    DWORD access = GENERIC_WRITE;
    HANDLE handle = INVALID_HANDLE_VALUE;
    std::FILE* stream = nullptr;

    void OpenHandle()
    {
        handle = CreateFileA(path.string().c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    void OpenStream() { stream = std::fopen(path.string().c_str(), "wb"); }
    // Closes whichever of the two is open and resets both, so that a second call does nothing and
    // the next sample starts from a clean state.
    void Close()
    {
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
        if (stream != nullptr) std::fclose(stream);
        handle = INVALID_HANDLE_VALUE;
        stream = nullptr;
    }
};

// A write of fewer bytes than asked for counts as failed too, even when WriteFile itself reports
// success.
bool WriteLine(HANDLE file, const std::string& line)
{
    DWORD written = 0;
    return WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) &&
           written == line.size();
}

// A floor's file that switches as the trace DLL must: after every
// FILE_MAX_RECORD_COUNT lines the full file is closed and the next one is
// created beside it (CloseHandle, CreateFileW with CREATE_ALWAYS), its name
// built once per switch, with the access given: a write handle, or one that
// may only append, as the DLL's. Every file it opens is new: the number in
// the name counts up for the whole run, and Start removes the files of
// earlier samples.
class SwitchingFloorFile
{
public:
    SwitchingFloorFile(fs::path folder, DWORD access) : _folder(std::move(folder)), _access(access)
    {
    }

    // Must run before the first Write, as it creates the folder and the first file. It deletes the
    // whole folder, which therefore has to belong to this object alone.
    void Start()
    {
        std::error_code error;
        fs::remove_all(_folder, error);
        fs::create_directories(_folder, error);
        _prefix = (_folder / "floor_").wstring();
        OpenNext();
    }
    void Close()
    {
        if (_handle != INVALID_HANDLE_VALUE) CloseHandle(_handle);
        _handle = INVALID_HANDLE_VALUE;
    }
    bool Write(const std::string& line)
    {
        if (_lines == CPreltaTrace::FILE_MAX_RECORD_COUNT) OpenNext();
        // Changed without a lock, as is the handle, so ways with several threads must hold one
        // around the whole call. Otherwise two threads could switch at once, or one could write to
        // a handle just closed.
        ++_lines;
        return _handle != INVALID_HANDLE_VALUE && WriteLine(_handle, line);
    }

private:
    void OpenNext()
    {
        // The old handle is closed first, so a switch holds one file open at a time and the close
        // is part of its cost.
        Close();
        const std::wstring path = _prefix + std::to_wstring(_serial++) + L".txt";
        _handle = CreateFileW(path.c_str(), _access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        _lines = 0;
    }

    fs::path _folder;
    DWORD _access;
    std::wstring _prefix;
    HANDLE _handle = INVALID_HANDLE_VALUE;
    int _lines = 0;
    // Start leaves this alone: if one sample ended with floor_7.txt, the next begins with
    // floor_8.txt.
    unsigned _serial = 0;
};

// The locks of the guarded floors, one of each for the whole run.
CRITICAL_SECTION* FloorCriticalSection()
{
    // Initialised by the first caller, with other threads waiting until that is done, as the
    // language guarantees for local statics. It is not deleted and lasts until the process ends.
    static CRITICAL_SECTION* const section = [] {
        static CRITICAL_SECTION storage;
        InitializeCriticalSection(&storage);
        return &storage;
    }();
    return section;
}

HANDLE FloorMutex()
{
    // FALSE means that the creating thread does not own the mutex, so the first wait takes it like
    // any other.
    static const HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
    return mutex;
}

// Calls a function over and over on a thread of its own while a sample runs.
class BackgroundLoop
{
public:
    // The previous loop must have been stopped, because assigning to a std::thread that is still
    // joinable ends the program. The thread uses this object, which must outlive it.
    void Start(std::function<void()> body)
    {
        // Set before the thread exists; the other way round, the thread could see false and end
        // without a single call.
        _running = true;
        _thread = std::thread([this, body = std::move(body)] {
            while (_running.load(std::memory_order_relaxed)) body();
        });
    }
    // Returns after the call in progress has ended, so what the body uses can be released
    // afterwards. Without a started thread it does nothing.
    void Stop()
    {
        _running = false;
        if (_thread.joinable()) _thread.join();
    }

private:
    std::atomic<bool> _running{false};
    std::thread _thread;
};

void Trace(CPreltaTrace* trace, int level, const Record& record)
{
    trace->Traceout(level, record.tag, record.sourceFile, record.line, record.text);
}

// The write function decides how the file is guarded: WriteLine for one thread, one of the locking
// functions when several threads share the handle.
Way WriteFileWay(const std::string& name, int threads, const fs::path& folder,
                 std::function<bool(HANDLE, const std::string&)> write,
                 DWORD access = GENERIC_WRITE)
{
    auto file = std::make_shared<FloorFile>();
    file->access = access;
    // The thread count and the part after the slash form the file name: written_1t/WriteFile
    // append becomes 1_WriteFile append.txt. The count keeps the files for 1 and 4 threads apart.
    file->path =
        folder / (std::to_string(threads) + "_" + name.substr(name.find('/') + 1) + ".txt");
    const std::string line = SampleLine();
    Way way;
    way.name = name;
    way.threads = threads;
    way.before = [file] { file->OpenHandle(); };
    way.after = [file] { file->Close(); };
    way.body = [file, line, write](long records) {
        bool ok = file->handle != INVALID_HANDLE_VALUE;
        // The write stands before ok, since && would otherwise skip all later writes after one
        // failure and the sample would cover fewer records than it is divided by.
        for (long i = 0; i < records; ++i) ok = write(file->handle, line) && ok;
        return ok;
    };
    return way;
}

bool WriteUnderCriticalSection(HANDLE file, const std::string& line)
{
    EnterCriticalSection(FloorCriticalSection());
    const bool ok = WriteLine(file, line);
    LeaveCriticalSection(FloorCriticalSection());
    return ok;
}

// The counterpart of the critical section with a kernel object, where each wait and each release
// is a system call even when no other thread wants the lock.
bool WriteUnderMutex(HANDLE file, const std::string& line)
{
    if (WaitForSingleObject(FloorMutex(), INFINITE) != WAIT_OBJECT_0) return false;
    const bool ok = WriteLine(file, line);
    // The release comes first in the expression, so a failed write still gives the mutex back and
    // the other threads go on.
    return ReleaseMutex(FloorMutex()) && ok;
}

Way SwitchingWay(const std::string& name, int threads, const fs::path& folder, DWORD access,
                 std::function<bool(SwitchingFloorFile&, const std::string&)> write)
{
    // The name has no extension because it is a folder, which the object empties at each Start and
    // fills with numbered files.
    auto file = std::make_shared<SwitchingFloorFile>(
        folder / (std::to_string(threads) + "_" + name.substr(name.find('/') + 1)), access);
    const std::string line = SampleLine();
    Way way;
    way.name = name;
    way.threads = threads;
    way.before = [file] { file->Start(); };
    way.after = [file] { file->Close(); };
    way.body = [file, line, write](long records) {
        bool ok = true;
        for (long i = 0; i < records; ++i) ok = write(*file, line) && ok;
        return ok;
    };
    return way;
}

bool WriteSwitching(SwitchingFloorFile& file, const std::string& line)
{
    return file.Write(line);
}

// The lock covers the count, a possible switch and the write, so one thread switches while the
// others wait, and their lines go to the new file.
bool WriteSwitchingUnderCriticalSection(SwitchingFloorFile& file, const std::string& line)
{
    EnterCriticalSection(FloorCriticalSection());
    const bool ok = file.Write(line);
    LeaveCriticalSection(FloorCriticalSection());
    return ok;
}

// Writes through the C runtime and flushes after each record, so that every line is handed to
// Windows at once instead of collecting in the stream's buffer.
Way StreamWay(const std::string& name, int threads, const fs::path& folder)
{
    auto file = std::make_shared<FloorFile>();
    file->path = folder / (std::to_string(threads) + "_fwrite.txt");
    const std::string line = SampleLine();
    Way way;
    way.name = name;
    way.threads = threads;
    way.before = [file] { file->OpenStream(); };
    way.after = [file] { file->Close(); };
    way.body = [file, line](long records) {
        // A stream that failed to open must not reach fwrite, so the sample reports the failure
        // before writing.
        if (file->stream == nullptr) return false;
        bool ok = true;
        for (long i = 0; i < records; ++i) {
            ok = std::fwrite(line.data(), 1, line.size(), file->stream) == line.size() && ok;
            ok = std::fflush(file->stream) == 0 && ok;
        }
        return ok;
    };
    return way;
}

// The DLL started with settings (the host's bytes unless said otherwise),
// writing the sample record, or the sample with another text.
Way TraceWay(const std::string& name, int threads, const Subject& subject, int level,
             const char* settings = bench::kHostBytesSettings, const char* text = nullptr)
{
    Way way;
    way.name = name;
    way.threads = threads;
    // Dropped records report what one call costs its thread, written ones the throughput of all
    // threads together.
    way.perCall = level == kDroppedLevel;
    // The ways run in random order, so the one before may have used other settings. StartTrace
    // restarts the DLL in that case, untimed, and the files of earlier samples are removed while
    // the current one is kept.
    way.before = [subject, settings] {
        CPreltaTrace* trace = StartTrace(settings);
        subject.traceFolder->RemoveAddedFilesExcept(trace->GetOutFilePath());
    };
    // Copied into the body, so that a changed text does not touch the shared sample record.
    Record record = SampleRecord();
    if (text != nullptr) record.text = text;
    way.body = [level, record](long records) {
        CPreltaTrace* trace = CPreltaTrace::instance("bench");
        for (long i = 0; i < records; ++i) Trace(trace, level, record);
        return true;
    };
    return way;
}

// The same through the C function a C host calls, on one thread.
Way CFunctionWay(const std::string& name, const Subject& subject, int level)
{
    // Takes over name, before and perCall and replaces just the body, so that the C function and
    // the class start from the same state.
    Way way = TraceWay(name, 1, subject, level);
    const Record record = SampleRecord();
    way.body = [level, record](long records) {
        for (long i = 0; i < records; ++i) {
            prelta_traceout(level, record.tag.c_str(), record.sourceFile.c_str(), record.line,
                            record.text.c_str());
        }
        return true;
    };
    return way;
}

// Passes the same arguments as a dropped record, on a function that does nothing. There is no
// file, so before and after stay empty.
Way EmptyCallWay(const std::string& name, int threads)
{
    Way way;
    way.name = name;
    way.threads = threads;
    way.perCall = true;
    way.body = [](long records) {
        const Record& record = SampleRecord();
        for (long i = 0; i < records; ++i) {
            EmptyTraceout(kDroppedLevel, record.tag, record.sourceFile, record.line, record.text);
        }
        return true;
    };
    return way;
}

// Dropped records on 4 threads while a fifth thread writes: the floor's writer
// writes floor lines, the DLL's writer writes records through the DLL.
Way WithWriter(Way way, std::function<void()> write, std::function<void()> open,
               std::function<void()> close)
{
    // Held by both before and after, which keeps the loop alive as long as a copy of the way
    // exists.
    auto writer = std::make_shared<BackgroundLoop>();
    // Taken out first, because the assignment below replaces the function that the new one has to
    // call.
    std::function<void()> before = way.before;
    way.before = [before, open, writer, write] {
        // The way's own before runs first, as it may restart the DLL, then the writer's file is
        // opened, and the loop starts last, when all it uses is ready.
        if (before) before();
        if (open) open();
        writer->Start(write);
    };
    // Stops the writer before closing, or it could write to a closed handle. This replaces the
    // way's after, so a way passed in should not need one of its own.
    way.after = [writer, close] {
        writer->Stop();
        if (close) close();
    };
    return way;
}

// Where the clock pieces put what they read, so that the calls are kept.
volatile std::time_t timeSink;
volatile DWORD fileTimeSink;
volatile int convertedSink;

// What TraceEncoding=UTF-8 asks of Windows for a piece beyond ASCII: the ANSI
// code page's text through UTF-16 to UTF-8, into buffers kept from call to call.
void ConvertCp1252Text()
{
    static const std::string text = bench::kCp1252Text;
    static std::wstring wide(text.size(), L'\0');
    // One UTF-16 unit takes at most 3 bytes in UTF-8, so a result from text.size() units fits. The
    // buffers are shared between calls, so the function may run on one thread at a time.
    static std::string utf8(3 * text.size(), '\0');
    const int size = static_cast<int>(text.size());
    // The length is given and no terminator is converted, so wideLength counts just the characters
    // of the text and can be passed on as it is.
    const int wideLength = MultiByteToWideChar(CP_ACP, 0, text.data(), size, &wide[0], size);
    convertedSink = WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, &utf8[0], 3 * size,
                                        nullptr, nullptr);
}

// Calls the piece through a std::function, so each figure includes that small indirect call. A
// piece reports no failures, and the body returns true.
Way PieceWay(const std::string& name, std::function<void()> piece)
{
    Way way;
    way.name = name;
    way.perCall = true;
    way.body = [piece](long calls) {
        for (long i = 0; i < calls; ++i) piece();
        return true;
    };
    return way;
}

// The switches that a sample of a switch way times.
constexpr int kTimedSwitches = 3;

// Times every call of writeRecord through kTimedSwitches switches, counting
// from a call that starts a new file: what one switch adds, in ns, as the mean
// of the calls that switch less the mean of the others ("switch"), and that
// mean ("record"), the clock's own time included.
std::map<std::string, double> SwitchCost(const std::function<void()>& writeRecord)
{
    constexpr int kMax = CPreltaTrace::FILE_MAX_RECORD_COUNT;
    double switchingSeconds = 0, otherSeconds = 0;
    // With 3000 records per file, the calls run from 0 to 9000. Calls 3000, 6000 and 9000 each
    // find a full file and switch; call 0 goes to the file already open and counts among the
    // others.
    for (int call = 0; call <= kTimedSwitches * kMax; ++call) {
        const long long start = Ticks();
        writeRecord();
        const double seconds = TicksToSeconds(Ticks() - start);
        (call > 0 && call % kMax == 0 ? switchingSeconds : otherSeconds) += seconds;
    }
    // All calls less those that switched: 9001 - 3 = 8998 in the example above.
    const double recordSeconds = otherSeconds / (kTimedSwitches * kMax + 1 - kTimedSwitches);
    // A switching call also writes its record, so the mean of a plain record is taken off: calls
    // of 300 us beside records of 2 us give 298000 ns for the switch.
    return {{"switch", 1e9 * (switchingSeconds / kTimedSwitches - recordSeconds)},
            {"record", 1e9 * recordSeconds}};
}

// Gives the way neither body nor before, so the harness takes its figures from measure and does no
// calibration.
Way MeasuredWay(const std::string& name, std::function<std::map<std::string, double>()> measure)
{
    Way way;
    way.name = name;
    way.measure = std::move(measure);
    return way;
}

// A new file in the trace folder for every sample: the DLL's record count
// starts at 0 there, and the files of its switches are new too.
std::map<std::string, double> TraceSwitchCost(const Subject& subject)
{
    // Counts through the whole run, so the samples start with switch0_0.txt, switch1_0.txt and so
    // on, and none reuses a name.
    static unsigned serial = 0;
    CPreltaTrace* const trace = StartTrace(bench::kHostBytesSettings);
    // Runs before the new file is named, so the files of the previous sample go, except the one
    // the DLL still names as current.
    subject.traceFolder->RemoveAddedFilesExcept(trace->GetOutFilePath());
    const fs::path folder = fs::path(trace->GetOutFilePath()).parent_path();
    trace->SetOutFilePath((folder / ("switch" + std::to_string(serial++) + "_0.txt")).string());
    return SwitchCost([trace] { Trace(trace, kWrittenLevel, SampleRecord()); });
}

// The opens a switch could make, each of a new file, closed again at once.
// Those that start from the library's narrow path convert it in the call.
using OpenCall = std::function<HANDLE(const std::string& narrow, const std::wstring& wide)>;

HANDLE CreateAlways(const std::wstring& path, DWORD access)
{
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Converts in two passes: the first asks for the length, the second fills a string of that size.
// As the size of the input is given, no terminating null is counted.
std::wstring Widened(const std::string& narrow)
{
    const int length =
        MultiByteToWideChar(CP_ACP, 0, narrow.data(), static_cast<int>(narrow.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, narrow.data(), static_cast<int>(narrow.size()), &wide[0],
                        length);
    return wide;
}

const std::vector<std::pair<std::string, OpenCall>>& OpenCalls()
{
    // Without the right to write data at a position, Windows puts each write at the end of the
    // file. SYNCHRONIZE is needed for ordinary blocking use of the handle.
    constexpr DWORD kAppendOnly = FILE_APPEND_DATA | SYNCHRONIZE;
    static const std::vector<std::pair<std::string, OpenCall>> calls = {
        {"open/CreateFileW",
         [](const std::string&, const std::wstring& wide) {
             return CreateAlways(wide, GENERIC_WRITE);
         }},
        {"open/CreateFileA append-only",
         [](const std::string& narrow, const std::wstring&) {
             return CreateFileA(narrow.c_str(), kAppendOnly, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
         }},
        {"open/widen+CreateFileW append-only",
         [](const std::string& narrow, const std::wstring&) {
             return CreateAlways(Widened(narrow), kAppendOnly);
         }},
        {"open/widen+long-path prefix+CreateFileW append-only",
         [](const std::string& narrow, const std::wstring&) {
             // This prefix makes Windows take the path as it stands, without resolving it, so the
             // path must be absolute and use backslashes.
             return CreateAlways(L"\\\\?\\" + Widened(narrow), kAppendOnly);
         }},
    };
    return calls;
}

Way OpenWay(const std::string& name, const fs::path& own, const OpenCall& open)
{
    // Not reset between samples, so a name does not come twice and each open creates a file
    // instead of emptying one.
    auto serial = std::make_shared<unsigned>(0);
    Way way;
    way.name = name;
    way.perCall = true;
    // Clears what the last sample left, untimed. The folder must belong to this way alone, since
    // all of it is deleted.
    way.before = [own] {
        std::error_code error;
        fs::remove_all(own, error);
        fs::create_directories(own, error);
    };
    way.body = [own, serial, open](long calls) {
        const std::string prefix = (own / "open_").string();
        bool ok = true;
        for (long i = 0; i < calls; ++i) {
            const std::string narrow = prefix + std::to_string((*serial)++) + ".txt";
            // Both forms of the path are built for each kind of open, whichever it uses, so this
            // cost is in all their figures alike.
            const HANDLE file = open(narrow, std::wstring(narrow.begin(), narrow.end()));
            ok = file != INVALID_HANDLE_VALUE && ok;
            if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
        }
        return ok;
    };
    return way;
}

// A switch's floor, per call: the open file closed and the same file created
// anew, emptied, with the access given.
Way ReopenWay(const std::string& name, const fs::path& file, DWORD access)
{
    // On the heap and shared, because the open and close functions are copied into before, body
    // and after and must all see the same handle.
    auto handle = std::make_shared<HANDLE>(INVALID_HANDLE_VALUE);
    const auto open = [handle, path = file.wstring(), access] {
        *handle = CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        return *handle != INVALID_HANDLE_VALUE;
    };
    const auto close = [handle] {
        if (*handle != INVALID_HANDLE_VALUE) CloseHandle(*handle);
        *handle = INVALID_HANDLE_VALUE;
    };
    // Taken for its name and perCall. The null piece is not called, as the body is replaced below
    // before the way can run.
    Way way = PieceWay(name, nullptr);
    way.before = open;
    way.after = close;
    way.body = [open, close](long calls) {
        bool ok = true;
        for (long i = 0; i < calls; ++i) {
            // The file is already open from before or from the previous call, so each call is one
            // close and one create. The first open and the last close fall outside the timed part.
            close();
            ok = open() && ok;
        }
        return ok;
    };
    return way;
}

}  // namespace

// The ways that write or drop records, in groups by the case they belong to. Their order in the
// list does not matter, since the harness shuffles them.
std::vector<Way> RecordWays(const Subject& subject)
{
    const fs::path& folder = subject.floorFolder;
    std::vector<Way> ways;
    for (int threads : {1, 4}) {
        const std::string prefix = "written_" + std::to_string(threads) + "t/";
        // These floors have no lock and so run on one thread; with four threads the same work is
        // done under the critical section.
        if (threads == 1) {
            ways.push_back(WriteFileWay(prefix + "WriteFile", 1, folder, WriteLine));
            ways.push_back(
                WriteFileWay(prefix + "WriteFile append", 1, folder, WriteLine, FILE_APPEND_DATA));
            ways.push_back(SwitchingWay(prefix + "WriteFile+switch", 1, folder, GENERIC_WRITE,
                                        WriteSwitching));
            ways.push_back(SwitchingWay(prefix + "WriteFile append+switch", 1, folder,
                                        FILE_APPEND_DATA, WriteSwitching));
        }
        ways.push_back(
            WriteFileWay(prefix + "WriteFile+CS", threads, folder, WriteUnderCriticalSection));
        // One thread needs no lock to switch, so the guarded switching floors are run with four
        // threads.
        if (threads == 4) {
            ways.push_back(SwitchingWay(prefix + "WriteFile+CS+switch", threads, folder,
                                        GENERIC_WRITE, WriteSwitchingUnderCriticalSection));
            ways.push_back(SwitchingWay(prefix + "WriteFile append+CS+switch", threads, folder,
                                        FILE_APPEND_DATA, WriteSwitchingUnderCriticalSection));
        }
        ways.push_back(WriteFileWay(prefix + "WriteFile+mutex", threads, folder, WriteUnderMutex));
        ways.push_back(StreamWay(prefix + "fwrite+fflush", threads, folder));
        ways.push_back(TraceWay(prefix + "PreltaTrace", threads, subject, kWrittenLevel));
    }
    ways.push_back(EmptyCallWay("dropped_1t/empty call", 1));
    ways.push_back(TraceWay("dropped_1t/PreltaTrace", 1, subject, kDroppedLevel));

    // Used by the single writer thread alone, so its writes need no lock, while the four measured
    // threads make empty calls.
    auto writerFile = std::make_shared<FloorFile>();
    writerFile->path = folder / "writer.txt";
    const std::string line = SampleLine();
    ways.push_back(WithWriter(
        EmptyCallWay("dropped_4t_busy/empty call", 4),
        [writerFile, line] { WriteLine(writerFile->handle, line); },
        [writerFile] { writerFile->OpenHandle(); }, [writerFile] { writerFile->Close(); }));
    // Needs no open or close of its own: the way's before has started the DLL by the time the
    // writer begins, and the writer takes the same object.
    ways.push_back(WithWriter(
        TraceWay("dropped_4t_busy/PreltaTrace", 4, subject, kDroppedLevel),
        [] { Trace(CPreltaTrace::instance("bench"), kWrittenLevel, SampleRecord()); }, nullptr,
        nullptr));

    // TraceEncoding=UTF-8 against the host's bytes: the ASCII sample, which
    // needs nothing done, and a text in code page 1252, converted to UTF-8.
    ways.push_back(
        TraceWay("written_1t/PreltaTrace UTF-8", 1, subject, kWrittenLevel, bench::kUtf8Settings));
    // TraceTime=ms against the stamp to the second.
    ways.push_back(TraceWay("written_1t/PreltaTrace ms", 1, subject, kWrittenLevel,
                            bench::kMillisecondSettings));
    ways.push_back(TraceWay("written_1t_cp1252/PreltaTrace", 1, subject, kWrittenLevel,
                            bench::kHostBytesSettings, bench::kCp1252Text));
    ways.push_back(TraceWay("written_1t_cp1252/PreltaTrace UTF-8", 1, subject, kWrittenLevel,
                            bench::kUtf8Settings, bench::kCp1252Text));

    // prelta_traceout against the class's Traceout.
    ways.push_back(CFunctionWay("written_1t/PreltaTrace C", subject, kWrittenLevel));
    ways.push_back(CFunctionWay("dropped_1t/PreltaTrace C", subject, kDroppedLevel));

    // TraceReload=1 against the same records without it.
    ways.push_back(TraceWay("written_1t/PreltaTrace reload", 1, subject, kWrittenLevel,
                            bench::kReloadSettings));
    ways.push_back(TraceWay("dropped_1t/PreltaTrace reload", 1, subject, kDroppedLevel,
                            bench::kReloadSettings));
    return ways;
}

// Two kinds of figures: the switch ways repeat a switch by itself, while the apart ways write
// whole files of records and work out what a switch adds. The opens follow, each with new files.
std::vector<Way> SwitchWays(const Subject& subject)
{
    const fs::path& folder = subject.floorFolder;
    Way traced = PieceWay("switch/PreltaTrace", nullptr);
    // Restarts the DLL if the previous way left it with other settings; the body then finds the
    // object running.
    traced.before = [] { StartTrace(bench::kHostBytesSettings); };
    traced.body = [](long calls) {
        // Closes the file and empties it anew, as a switch to the next file does.
        CPreltaTrace* trace = CPreltaTrace::instance("bench");
        // A copy taken before the loop, so asking for the path is not part of each timed call. An
        // empty path is reported as a failure.
        const std::string path = trace->GetOutFilePath();
        for (long i = 0; i < calls; ++i) trace->SetOutFilePath(path);
        return !path.empty();
    };
    auto file = std::make_shared<SwitchingFloorFile>(folder / "switch_apart", FILE_APPEND_DATA);
    const std::string line = SampleLine();
    std::vector<Way> ways = {
        traced,
        ReopenWay("switch/CreateFileW write", folder / "switch_write.txt", GENERIC_WRITE),
        ReopenWay("switch/CreateFileW append", folder / "switch_append.txt", FILE_APPEND_DATA),
        MeasuredWay("apart/WriteFile append+switch",
                    [file, line] {
                        // Start opens a new file with its count at 0, which SwitchCost relies on
                        // to know which calls will switch.
                        file->Start();
                        const auto figures = SwitchCost([&] { file->Write(line); });
                        file->Close();
                        return figures;
                    }),
        MeasuredWay("apart/PreltaTrace", [subject] { return TraceSwitchCost(subject); }),
    };
    // The names contain a slash, so the folders are numbered instead, open0 and up. Each way needs
    // its own because it empties the folder before every sample.
    for (std::size_t i = 0; i < OpenCalls().size(); ++i) {
        const auto& [name, open] = OpenCalls()[i];
        ways.push_back(OpenWay(name, folder / ("open" + std::to_string(i)), open));
    }
    return ways;
}

// Single calls on one thread, to show what a record's cost is made of. The two lock pieces measure
// a lock that no other thread wants.
std::vector<Way> PieceWays(const fs::path& floorFolder)
{
    // The path is built once, outside the timed calls. They all use the same file, so after the
    // first call each one empties an existing file, unlike the open ways.
    const std::string openedFile = (floorFolder / "opened.txt").string();
    return {
        PieceWay("piece/CRITICAL_SECTION",
                 [] {
                     EnterCriticalSection(FloorCriticalSection());
                     LeaveCriticalSection(FloorCriticalSection());
                 }),
        PieceWay("piece/kernel mutex",
                 [] {
                     WaitForSingleObject(FloorMutex(), INFINITE);
                     ReleaseMutex(FloorMutex());
                 }),
        PieceWay("piece/time()", [] { timeSink = std::time(nullptr); }),
        PieceWay("piece/GetSystemTimeAsFileTime",
                 [] {
                     FILETIME now;
                     GetSystemTimeAsFileTime(&now);
                     fileTimeSink = now.dwLowDateTime;
                 }),
        PieceWay("piece/GetSystemTimePreciseAsFileTime",
                 [] {
                     FILETIME now;
                     GetSystemTimePreciseAsFileTime(&now);
                     fileTimeSink = now.dwLowDateTime;
                 }),
        PieceWay("piece/ANSI to UTF-8", ConvertCp1252Text),
        PieceWay("piece/CreateFile",
                 [openedFile] {
                     const HANDLE file = CreateFileA(openedFile.c_str(), GENERIC_WRITE,
                                                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                     CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
                     if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
                 }),
    };
}

}  // namespace winbench
