#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/Platform.h"

namespace prelta {

// The trace file: a narrow output file over the platform's own file handle,
// written one whole record at a time, with nothing buffered in between.
//
// It is in one of three states, and every change of state is made by Become:
//   closed  when made, and after Close; an open may follow
//   open    each Write writes
//   silent  after a failed open, write or close, or Silence: nothing is
//           opened or written again until the file is destroyed, or until
//           Recover makes it closed again
class CTraceFile
{
public:
    enum class State { kClosed, kOpen, kSilent };

    CTraceFile() = default;
    ~CTraceFile();

    CTraceFile(const CTraceFile&) = delete;
    CTraceFile& operator=(const CTraceFile&) = delete;

    // When closed: creates the file at path, or empties it when it exists.
    void OpenTruncated(const std::string& path);
    // When closed: opens the file at path, or creates it, to write at its end.
    void OpenToAppend(const std::string& path);
    // When closed: creates the file at path, only when nothing of that name
    // exists; false, the file still closed, when something does.
    bool OpenNew(const std::string& path);
    void Close();
    void Silence();
    // When silent: closed, so that an open may be tried again.
    void Recover();

    // Writes all of data, or silences the file.
    void Write(const char* data, std::size_t size)
    {
        if (_state != State::kOpen) return;
        if (!platform::WriteWhole(_file, data, size))
            Become(State::kSilent, platform::OutputFile());
    }

    bool IsOpen() const { return _state == State::kOpen; }
    bool IsSilent() const { return _state == State::kSilent; }

    // The file while it is open, for a crash handler, which reads it without
    // the lock that guards the state: closed once the file leaves the open
    // state, before its handle is closed.
    platform::OutputFile OpenFileForCrash() const
    {
        platform::OutputFile file;
        file.handle = _openHandle.load(std::memory_order_acquire);
        if (file.handle != platform::OutputFile::kClosed) {
            file.appendLock = _openAppendLock.load(std::memory_order_relaxed);
        }
        return file;
    }

private:
    void Open(const std::string& path, platform::FileMode mode);
    void Become(State next, platform::OutputFile file);

    State _state = State::kClosed;
    platform::OutputFile _file;                     // open only in the open state
    std::atomic<std::intptr_t> _openHandle{-1};     // _file's handle while open, else -1
    std::atomic<std::intptr_t> _openAppendLock{0};  // _file's append lock while open
};

}  // namespace prelta
