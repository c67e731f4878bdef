#pragma once

#include <cstddef>

#include "record/RecordLine.h"

namespace prelta {

class CTraceFile;

// The lines of one batch, copied one after the other into one buffer, so
// that they go out in one write. The buffer is the process's, used under the
// trace object's lock.
class CBatchLines
{
public:
    static constexpr std::size_t kMostBytes = 16 * 1024;

    // Whether line fits behind the lines held; a line longer than kMostBytes
    // never does, and goes out on its own.
    bool Fits(const CRecordLine::StampedLine& line) const
    {
        return line.Size() <= kMostBytes - _size;
    }
    // Copies line, which fits, behind the others.
    void Add(const CRecordLine::StampedLine& line);
    // Writes the lines held, if any, to file.
    void WriteTo(CTraceFile& file);

private:
    std::size_t _size = 0;
};

}  // namespace prelta
