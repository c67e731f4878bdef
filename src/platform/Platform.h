#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "text/Utf16Text.h"

// Everything the library asks of the operating system. Each platform has its
// own folder of implementation files (win32/, posix/), one file per concern;
// nothing else in the library knows which one it runs on.
namespace prelta::platform {

// The characters that separate path components: "\" on Windows; "/" and "\"
// on POSIX, so that Windows-style configured names and __FILE__ paths work.
extern const char kPathSeparators[];
// The characters that separate folders in a path the library opens: "\" and
// "/" on Windows, which takes either; kPathSeparators itself on POSIX.
extern const char* const kOpenPathSeparators;
// The separator the library puts into the paths it builds.
extern const char kPreferredSeparator;

// Where the last component of the size bytes at path starts: after the last
// of kPathSeparators, or at 0 when it has none. Every record cuts its source
// file name with this, so each platform searches in its fastest way.
std::size_t AfterLastPathSeparator(const char* path, std::size_t size);

// The end of a line in a text file: "\r\n" on Windows, "\n" on POSIX.
extern const std::string_view kLineEnd;

// Folder of the executable that started the process, without a trailing
// separator, as a path the system's narrow calls open. False when the
// executable path cannot be had or given such a form.
bool ExecutableFolder(std::string& folder);

// The current user's application-data folder, without a trailing separator,
// as a path the system's narrow calls open, also with foldersBelow more
// characters of folders built on it (separators included) and a file in the
// deepest of them. False when it cannot be had or given such a form.
bool AppDataFolder(std::string& folder, std::size_t foldersBelow);

// What is at path: nothing (or nothing this process may see), a regular file
// with its size and the time it was last written (in the system's own units,
// only ever compared for equality), a folder, or anything else (a device, a
// FIFO).
enum class PathKind { kNothing, kFile, kFolder, kOther };
struct PathFacts {
    PathKind kind = PathKind::kNothing;
    std::uint64_t size = 0;
    std::uint64_t modified = 0;
};
PathFacts LookAtPath(const std::string& path);

// The value of key in section of the initialisation file at iniPath, at most
// 259 characters, or defaultValue when the file, section or key is missing. A
// file larger than kMaxIniFileSize (IniText.h) counts as missing.
std::string ReadIniString(const std::string& iniPath, const char* section, const char* key,
                          const char* defaultValue);

// One key for ReadIniStrings: its name, its default, and where its value goes.
struct IniQuery {
    const char* key;
    const char* defaultValue;
    std::string* value;
};

// The values of several keys of one section, each as ReadIniString gives it.
// Where the platform reads the file itself (POSIX), it reads it once.
void ReadIniStrings(const std::string& iniPath, const char* section, const IniQuery* queries,
                    std::size_t count);

// An output file opened by OpenFile: a file descriptor (POSIX) or a HANDLE
// (Windows), and on Windows the handle of the file's append lock.
enum class FileMode { kTruncate, kAppend, kCreateNew };
struct OutputFile {
    static constexpr std::intptr_t kClosed = -1;
    std::intptr_t handle = kClosed;
    std::intptr_t appendLock = 0;
    // kCreateNew only: not opened because something of that name exists.
    bool nameTaken = false;

    bool IsOpen() const { return handle != kClosed; }
};

// Opens path for writing, creating it when missing, and emptied (kTruncate)
// or kept (kAppend); kCreateNew creates it only when nothing of that name
// exists, in one step that no other process can come between (O_EXCL,
// CREATE_NEW). Every write goes to the file's end of that moment, also when
// other processes write the file too. A closed file when it cannot be opened. Never waits for a
// reader: a FIFO or a device that has none cannot be opened. Neither this nor CloseFile is cut
// short by a thread's cancellation, so a file is either open or not.
OutputFile OpenFile(const std::string& path, FileMode mode);
// Writes all of data, resuming short and interrupted writes; false when the
// system fails a write. A write that has to wait (a full pipe) waits.
bool WriteWhole(const OutputFile& file, const char* data, std::size_t size);
// Closes the file; false when the system reports that the close failed.
bool CloseFile(const OutputFile& file);

// Whether the file at path ends part-way through a line: it holds bytes and
// the last is not "\n" (a write that failed part-way left it so). False when
// it is empty or cannot be read.
bool EndsPartWayThroughALine(const std::string& path);

// Removes the file at path; true when no file of that name is left (also
// when there was none), false when it stays, for instance because another
// program holds it open where the system then refuses. Never throws.
bool RemoveFile(const std::string& path);

// The names of the entries of folder (the current folder when empty), "."
// and ".." left out, as the narrow calls spell them; a name they cannot spell
// is left out too. False when the folder cannot be read. Throws
// std::bad_alloc when memory runs out.
bool ListFolder(const std::string& folder, std::vector<std::string>& names);

// Whether the narrow text a host passes is in a code page other than UTF-8,
// which text written as UTF-8 must be converted from: on Windows the ANSI code
// page unless it is UTF-8; never on POSIX, where narrow text is UTF-8.
bool NarrowTextNeedsConversion();

// text from that narrow code page to UTF-8, into utf8, with wide holding the
// UTF-16 text in between; both keep their memory for the next call. A text
// the system cannot convert is copied as it is. On POSIX a plain copy.
void ConvertNarrowToUtf8(std::string_view text, std::wstring& wide, std::string& utf8);

// UTF-16 text in that narrow code page at out, which has room bytes: each
// character the code page cannot spell becomes "?", never a look-alike (no
// "best fit": "Ł" is not written as "L"). Returns the bytes the text
// takes; when that is more than room, out holds nothing of use. UTF-8 on
// POSIX.
std::size_t PutNarrowOfUtf16(Utf16View text, char* out, std::size_t room);

// A path the host names in UTF-16, in the form the library holds its paths
// in, which OpenFile and RemoveFile take: on Windows the ANSI code page's
// bytes when they spell it exactly, and otherwise a form of its own that only
// the library's file calls read; UTF-8 on POSIX. Throws std::bad_alloc when
// memory runs out.
std::string PathOfUtf16(Utf16View path);
// A path the library holds, in UTF-16 (on POSIX, its bytes read as UTF-8).
Utf16String Utf16OfPath(const std::string& path);
// A path the library holds, as a narrow host reads it: the path itself, or on
// Windows, for a path that the ANSI code page cannot spell, its characters in
// that code page with "?" for those it has not.
std::string NarrowOfPath(const std::string& path);

// A recursive mutex of this process. An unlock by a thread that does not
// hold it is ignored. Each platform defines it (RecursiveMutexPosix.h,
// RecursiveMutexWin32.h). On POSIX a fork() waits until the other threads have
// left every mutex, so that the child finds each one free.
struct RecursiveMutex;

// A new mutex, or null when none can be created.
RecursiveMutex* CreateRecursiveMutex();
void LockMutex(RecursiveMutex& mutex);
// Locks the mutex unless another thread holds it; false then, at once. Safe
// in a signal handler that interrupted any of the mutex's operations.
bool TryLockMutex(RecursiveMutex& mutex);
void UnlockMutex(RecursiveMutex& mutex);
void DestroyMutex(RecursiveMutex* mutex);
// Whether no thread seems to hold the mutex: a look without taking it, for a
// waiter that spins, which may be wrong either way a moment later.
bool MutexLooksFree(const RecursiveMutex& mutex);
// Lets another thread that is ready run on this processor, if there is one;
// returns at once if not. A thread that spins waiting for another calls it
// now and then, so that on a machine with fewer processors than busy
// threads the one it waits for is not kept from running.
void YieldToReadyThread();
// Has the child of every later fork() run handler, once the mutexes are free
// again; nothing on Windows, which has no fork. False when the system cannot
// register it.
bool RunInForkChild(void (*handler)());

// The process's one lock around making and removing the trace object, free
// when the library is loaded: it needs no start-up of its own, so that any
// first call may take it. Not recursive.
void LockCreation();
void UnlockCreation();

// Counts a record that the level filter dropped; true on every
// kDroppedRecordsPerLook-th, which then looks at the clock. Counted per
// thread where the system gives thread-local storage for nothing (POSIX), in
// one shared count elsewhere (Windows, whose thread-local storage either
// needs a threading runtime or changes the thread's last error); counts lost
// between threads there only delay a look.
constexpr unsigned kDroppedRecordsPerLook = 16;
bool CountDroppedRecord();

// Whole seconds of a clock that only moves forward, read cheaply at the
// cost of precision (CLOCK_MONOTONIC_COARSE, GetTickCount64): for the
// dropped records' looks, which need no more than the change of the second.
std::uint64_t CoarseMonotonicSeconds();

// The current calendar time, in whole seconds.
std::time_t CurrentTime();

// A reading of the system clock: the calendar time in whole seconds and the
// milliseconds into that second, 0 to 999.
struct ClockTime {
    std::time_t seconds;
    int milliseconds;
};

// The current calendar time to the millisecond, seconds and milliseconds from
// one reading, so that they never disagree at the turn of a second.
ClockTime CurrentClockTime();

// Local broken-down time of a calendar time.
std::tm LocalTime(std::time_t time);

// Local broken-down time of a calendar time and the offset from UTC that the
// system's time zone has at that moment, in seconds east of UTC (Berlin in
// summer +7200, St. John's in winter -12600). On Windows both come from the
// system's time-zone information, as GetTimeZoneInformation gives it, not
// from the C runtime, which takes a TZ variable of the environment for a
// zone of its own.
struct ZonedTime {
    std::tm local;
    int offsetSeconds;
};
ZonedTime LocalTimeWithOffset(std::time_t time);

// Makes the process's first local-time conversions, if they are still to
// come: on Windows the C runtime's first one waits for the loader lock, later
// ones do not; and chooses the finest clock the system has for
// CurrentClockTime. Start-up calls it before it takes any lock, so that no
// record made under the object's lock is the first.
void PrepareLocalTime();

}  // namespace prelta::platform
