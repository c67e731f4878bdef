/*
 * Gathers stamped lines back to back in one static buffer: Add does not check the room, so Fits
 * comes first, and WriteTo empties the batch for reuse.
 */
#include "record/BatchLines.h"

#include <cstring>

#include "file/TraceFile.h"

namespace prelta {

namespace {

char batchBytes[CBatchLines::kMostBytes];

}  // namespace

void CBatchLines::Add(const CRecordLine::StampedLine& line)
{
    std::memcpy(batchBytes + _size, line.stamp.data(), line.stamp.size());
    std::memcpy(batchBytes + _size + line.stamp.size(), line.rest, line.restSize);
    _size += line.Size();
}

void CBatchLines::WriteTo(CTraceFile& file)
{
    if (_size == 0) return;
    file.Write(batchBytes, _size);
    _size = 0;
}

}  // namespace prelta
