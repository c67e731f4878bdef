#include "RecordLine.h"

#include <algorithm>
#include <cstdio>

#include "TraceFileName.h"
#include "platform/Platform.h"

namespace {

constexpr std::size_t kKeptBufferCapacity = 64 * 1024;
const char* const kLevelNames[] = {"", "CRIT", "ERRO", "WARN", "INFO"};
constexpr int kLastNamedLevel = 4;

}  // namespace

std::size_t FormatTimestamp(const std::tm& time, char* out, std::size_t size)
{
    const int year = time.tm_year <= 1900 ? time.tm_year + 1900 : time.tm_year;
    const int written = std::snprintf(out, size, "[%4d-%02d-%02d %02d:%02d:%02d]", year,
                                      time.tm_mon + 1, time.tm_mday, time.tm_hour, time.tm_min,
                                      time.tm_sec);
    if (written < 0) return 0;
    return std::min(static_cast<std::size_t>(written), size - 1);  // what snprintf kept
}

const std::string& CRecordLine::Format(std::time_t now, int level, const std::string& tag,
                                       const std::string& sourceFile, int line,
                                       const std::string& text)
{
    if (now != _stampSecond) {
        _stampLength = FormatTimestamp(prelta::platform::LocalTime(now), _stamp, sizeof _stamp);
        _stampSecond = now;
    }
    _buffer.assign(_stamp, _stampLength);
    _buffer += ' ';
    AppendLevelName(level);
    _buffer += ' ';
    _buffer += tag;
    _buffer += ' ';
    AppendSourceFileName(sourceFile);
    _buffer.append("(line ", 6);
    AppendDecimal(line);
    _buffer.append("):  ", 4);
    _buffer += text;
    _buffer += '\n';
    return _buffer;
}

void CRecordLine::Trim()
{
    if (_buffer.capacity() > kKeptBufferCapacity) std::string().swap(_buffer);
}

// Levels without a name are written as their number, so a record never reads
// past the name table.
void CRecordLine::AppendLevelName(int level)
{
    if (level >= 1 && level <= kLastNamedLevel) {
        _buffer.append(kLevelNames[level], 4);
    } else {
        AppendDecimal(level);
    }
}

void CRecordLine::AppendSourceFileName(const std::string& sourceFile)
{
    _buffer.append(sourceFile, prelta::FileNameStart(sourceFile), std::string::npos);
}

void CRecordLine::AppendDecimal(int value)
{
    char digits[12];
    char* end = digits + sizeof digits;
    char* first = end;
    // Work in unsigned so that INT_MIN negates without overflow.
    unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    do {
        *--first = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) *--first = '-';
    _buffer.append(first, static_cast<std::size_t>(end - first));
}
