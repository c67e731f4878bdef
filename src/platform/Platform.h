#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

// Everything the library asks of the operating system. Each platform has its
// own implementation files here (PlatformWin32.cpp and TraceFileWin32.cpp;
// one *Posix.cpp per concern); nothing else in the library knows which one it
// runs on.
namespace prelta::platform {

// The characters that separate path components: "\" on Windows; "/" and "\"
// on POSIX, so that Windows-style configured names and __FILE__ paths work.
extern const char kPathSeparators[];
// The characters that separate folders in a path the library opens: "\" and
// "/" on Windows, which takes either; as kPathSeparators on POSIX.
extern const char kOpenPathSeparators[];
// The separator the library puts into the paths it builds.
extern const char kPreferredSeparator;

// Where the last component of the size bytes at path starts: after the last
// of kPathSeparators, or at 0 when it has none. Every record cuts its source
// file name with this, so each platform searches in its fastest way.
std::size_t AfterLastPathSeparator(const char* path, std::size_t size);

// The end of a line in a text file: "\r\n" on Windows, "\n" on POSIX.
extern const char kLineEnd[];

// Folder of the executable that started the process, without a trailing
// separator, as a path the system's narrow calls open. False when the
// executable path cannot be had or given such a form.
bool ExecutableFolder(std::string& folder);

// The current user's application-data folder, without a trailing separator,
// as a path the system's narrow calls open. False when it cannot be had or
// given such a form.
bool AppDataFolder(std::string& folder);

// The value of key in section of the initialisation file at iniPath, at most
// 259 characters, or defaultValue when the file, section or key is missing. A
// file larger than kMaxIniFileSize (IniText.h) counts as missing.
std::string ReadIniString(const std::string& iniPath, const char* section, const char* key,
                          const char* defaultValue);

// An output file opened by OpenFile: a file descriptor (POSIX) or a HANDLE
// (Windows), -1 when closed.
enum class FileMode { kTruncate, kAppend };
struct OutputFile {
    std::intptr_t handle = -1;
};

// Opens path for writing, creating it when missing, and emptied (kTruncate)
// or kept (kAppend). Either way every write goes to the file's end of that
// moment, also when other processes write the file too. A closed file when it
// cannot be opened.
OutputFile OpenFile(const std::string& path, FileMode mode);
// Writes all of data, resuming short and interrupted writes; false when the
// system fails a write.
bool WriteWhole(const OutputFile& file, const char* data, std::size_t size);
void CloseFile(const OutputFile& file);

// A recursive mutex of this process, or null when none can be created. An
// unlock by a thread that does not hold it is ignored.
void* CreateRecursiveMutex();
void LockMutex(void* mutex);
// Takes the mutex only if that needs no wait; true when taken.
bool TryLockMutex(void* mutex);
void UnlockMutex(void* mutex);
void DestroyMutex(void* mutex);

// The current calendar time, in whole seconds.
std::time_t CurrentTime();

// Local broken-down time of a calendar time.
std::tm LocalTime(std::time_t time);

// Makes the process's first local-time conversion, if it is still to come:
// on Windows the C runtime's first one waits for the loader lock, later ones
// do not. Start-up calls it before it takes any lock, so that no record made
// under the object's lock is the first.
void PrepareLocalTime();

}  // namespace prelta::platform
