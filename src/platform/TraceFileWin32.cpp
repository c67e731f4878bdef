// The trace file's system calls on Windows.
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>

#include "Platform.h"

namespace prelta::platform {

// Opened by the C runtime, as the text-mode stream before it was, so that the
// same paths open (the runtime takes paths longer than MAX_PATH that
// CreateFileA refuses) with the same sharing: others may read the live file
// and write to it, as a log viewer or shipper does, but not delete it while
// it is open. In binary mode: the line is built with its CR LF already.
OutputFile OpenFile(const std::string& path, FileMode mode)
{
    const int flags = _O_WRONLY | _O_CREAT | _O_BINARY | _O_NOINHERIT |
                      (mode == FileMode::kTruncate ? _O_TRUNC : _O_APPEND);
    OutputFile file;
    file.mode = mode;
    if (_sopen_s(&file.descriptor, path.c_str(), flags, _SH_DENYNO, _S_IREAD | _S_IWRITE) != 0) {
        file.descriptor = -1;
    }
    return file;
}

// One WriteFile on the runtime's handle for the record, past the runtime's
// own locking and buffering. An appending file writes at the file's end, as
// the runtime's append mode does, but in the same call: the offset
// 0xFFFFFFFF:0xFFFFFFFF asks for the end of the file.
bool WriteWhole(const OutputFile& file, const char* data, std::size_t size)
{
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(file.descriptor));
    while (size > 0) {
        const DWORD chunk = size > MAXDWORD ? MAXDWORD : static_cast<DWORD>(size);
        OVERLAPPED atEnd{};
        atEnd.Offset = MAXDWORD;
        atEnd.OffsetHigh = MAXDWORD;
        OVERLAPPED* const where = file.mode == FileMode::kAppend ? &atEnd : nullptr;
        DWORD written = 0;
        if (!WriteFile(handle, data, chunk, &written, where) || written == 0) return false;
        data += written;
        size -= written;
    }
    return true;
}

void CloseFile(const OutputFile& file)
{
    _close(file.descriptor);
}

}  // namespace prelta::platform
