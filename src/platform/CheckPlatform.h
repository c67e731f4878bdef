#pragma once

#include <string>
#include <vector>

#include "platform/Platform.h"

// What preltatrace-check asks of the operating system beyond what the library
// asks (Platform.h). Each platform has one implementation file; none of it is
// in the library itself.
namespace prelta::platform {

// The folder of the executable that this process's command-line argument
// number index names, in the form ExecutableFolder gives the folder of the
// process's own: the folder in which a host started from that file looks for
// RunInfo.ini. The executable itself need not exist, its folder must. False
// when there is no such argument or folder, or the folder has no such form.
bool ArgumentExecutableFolder(int index, std::string& folder);

// What the path that this process's command-line argument number index
// names is: nothing, a file, a folder or something else. Read from the wide
// command line on Windows, so that any folder name is seen whole.
PathKind ArgumentPathKind(int index);

// Whether a host started from the executable file that argument number index
// names cannot load this build of the library, whose machine type differs
// (a 32-bit host and a 64-bit DLL): then why and mend say so. False when it
// can, or when the file's machine type cannot be told; always false where
// the system has no such split (POSIX).
bool ArgumentCannotLoadLibrary(int index, std::string& why, std::string& mend);

// The names of the entries of folder that differ from name only in ASCII
// case, and that the library therefore does not open in its place: none on
// Windows, whose names are the same in any case.
std::vector<std::string> NamesDifferingInCase(const std::string& folder, const std::string& name);

// The bytes of the regular file at path, of at most kMaxIniFileSize
// (IniText.h); empty when it cannot be read. Without the C++ streams, whose
// locale would bring a threading runtime into the Windows tool.
std::string ReadFileText(const std::string& path);

// Whether the library could open the file at path for writing, creating it
// when it is missing. Found without creating, emptying or writing anything.
bool CanOpenForWriting(const std::string& path);

// A narrow path as the library holds it, as UTF-8 text for output.
std::string DisplayText(const std::string& path);

// The long form of a narrow path, as UTF-8 text: on Windows each short (8.3)
// name spelled out as far as the path exists; elsewhere the path itself.
std::string LongFormText(const std::string& path);

// The command that creates folder with the folders above it, in the system's
// own shell, as UTF-8 text.
std::string MakeFolderCommand(const std::string& folder);

// Writes UTF-8 text to the standard output: as Unicode to a Windows console,
// as the bytes themselves anywhere else.
void WriteOutput(const std::string& text);

}  // namespace prelta::platform
