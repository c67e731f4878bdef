// The trace file's system calls on Windows.
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>

#include "Platform.h"

namespace prelta::platform {

namespace {

// The file opened by the C runtime, as fopen opens one, so that the paths a
// C++ stream would open open here too (the runtime takes paths longer than
// MAX_PATH that CreateFileA refuses), with the same sharing: others may read
// the live file and write to it, as a log viewer or shipper does, but not
// delete it while it is open. -1 when it cannot be opened.
int OpenRuntimeFile(const std::string& path, FileMode mode)
{
    const int flags = _O_WRONLY | _O_CREAT | _O_BINARY | _O_NOINHERIT |
                      (mode == FileMode::kTruncate ? _O_TRUNC : _O_APPEND);
    int descriptor = -1;
    if (_sopen_s(&descriptor, path.c_str(), flags, _SH_DENYNO, _S_IREAD | _S_IWRITE) != 0) {
        return -1;
    }
    return descriptor;
}

}  // namespace

// The file is written through a handle of its own, taken from the runtime's,
// past the runtime's locking and buffering. An appending file's handle may
// only append, so that each WriteFile lands at the file's current end in the
// same call: the runtime's append mode moves the file pointer first, a second
// call, and a much dearer write under Wine (docs/performance.md).
OutputFile OpenFile(const std::string& path, FileMode mode)
{
    OutputFile file;
    const int descriptor = OpenRuntimeFile(path, mode);
    if (descriptor < 0) return file;
    const HANDLE process = GetCurrentProcess();
    const bool append = mode == FileMode::kAppend;
    HANDLE own = nullptr;
    if (DuplicateHandle(process, reinterpret_cast<HANDLE>(_get_osfhandle(descriptor)), process,
                        &own, append ? FILE_APPEND_DATA | SYNCHRONIZE : 0, FALSE,
                        append ? 0 : DUPLICATE_SAME_ACCESS)) {
        file.handle = reinterpret_cast<std::intptr_t>(own);
    }
    _close(descriptor);
    return file;
}

// One WriteFile for the record; a short write is resumed where it stopped.
bool WriteWhole(const OutputFile& file, const char* data, std::size_t size)
{
    while (size > 0) {
        const DWORD chunk = size > MAXDWORD ? MAXDWORD : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!WriteFile(reinterpret_cast<HANDLE>(file.handle), data, chunk, &written, nullptr) ||
            written == 0) {
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

bool CloseFile(const OutputFile& file)
{
    return CloseHandle(reinterpret_cast<HANDLE>(file.handle)) != FALSE;
}

}  // namespace prelta::platform
