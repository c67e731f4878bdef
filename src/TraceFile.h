#pragma once

#include <cstddef>
#include <string>

#include "platform/Platform.h"

namespace prelta {

// The trace file: a narrow output file over the platform's own file handle,
// written one whole record at a time, with nothing buffered in between.
//
// It is closed when made. It opens only when it is neither open nor silent.
// A failed open or write silences it, and a silent file stays silent, writing
// nothing and opening nothing, until it is destroyed.
class CTraceFile
{
public:
    CTraceFile() = default;
    ~CTraceFile();

    CTraceFile(const CTraceFile&) = delete;
    CTraceFile& operator=(const CTraceFile&) = delete;

    // Creates the file at path, or empties it when it exists.
    void OpenTruncated(const std::string& path);
    // Opens the file at path, or creates it, to write at its end.
    void OpenToAppend(const std::string& path);
    void Close();

    // Writes all of data, or silences the file.
    void Write(const char* data, std::size_t size)
    {
        if (_silent || !IsOpen()) return;
        if (!platform::WriteWhole(_file, data, size)) Silence();
    }

    bool IsOpen() const { return _file.handle != -1; }
    bool IsSilent() const { return _silent; }
    void Silence() { _silent = true; }

private:
    void Open(const std::string& path, platform::FileMode mode);

    platform::OutputFile _file;
    bool _silent = false;
};

}  // namespace prelta
