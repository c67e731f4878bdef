#include "RecordLine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "TraceFileName.h"
#include "platform/Platform.h"

namespace {

constexpr std::size_t kKeptBufferCapacity = 64 * 1024;
constexpr std::string_view kLevelNames[] = {"", "CRIT", "ERRO", "WARN", "INFO"};
constexpr int kLastNamedLevel = 4;
constexpr std::string_view kLineOpener = "(line ";
constexpr std::string_view kLineCloser = "):  ";
// Room for any int in decimal: a sign and ten digits.
constexpr std::size_t kDecimalSize = 11;

// "00" to "99", so that the digits of a number are made two at a time.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// value in decimal as a stream writes an int, in digits, which the result views.
std::string_view Decimal(int value, char (&digits)[kDecimalSize])
{
    char* const end = digits + kDecimalSize;
    char* first = end;
    // Work in unsigned so that INT_MIN negates without overflow.
    unsigned magnitude =
        value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    while (magnitude >= 100) {
        first -= 2;
        std::memcpy(first, kDigitPairs + 2 * (magnitude % 100), 2);
        magnitude /= 100;
    }
    if (magnitude >= 10) {
        first -= 2;
        std::memcpy(first, kDigitPairs + 2 * magnitude, 2);
    } else {
        *--first = static_cast<char>('0' + magnitude);
    }
    if (value < 0) *--first = '-';
    return std::string_view(first, static_cast<std::size_t>(end - first));
}

// Levels without a name are written as their number, so a record never reads
// past the name table.
std::string_view LevelName(int level, char (&digits)[kDecimalSize])
{
    if (level >= 1 && level <= kLastNamedLevel) return kLevelNames[level];
    return Decimal(level, digits);
}

char* Put(char* out, std::string_view piece)
{
    std::memcpy(out, piece.data(), piece.size());
    return out + piece.size();
}

// piece with each "\n" written as lineEnd.
char* PutWithLineEnds(char* out, std::string_view piece, std::string_view lineEnd)
{
    for (std::size_t newline; (newline = piece.find('\n')) != std::string_view::npos;) {
        out = Put(Put(out, piece.substr(0, newline)), lineEnd);
        piece.remove_prefix(newline + 1);
    }
    return Put(out, piece);
}

}  // namespace

namespace prelta {

CRecordLine::CRecordLine(std::string_view lineEnd)
    : _lineEnd(lineEnd), _newlineIsLineEnd(lineEnd == "\n")
{
}

// The size of piece once each "\n" is written as the line end.
std::size_t CRecordLine::WrittenSize(std::string_view piece) const
{
    if (_newlineIsLineEnd) return piece.size();
    const auto newlines = static_cast<std::size_t>(std::count(piece.begin(), piece.end(), '\n'));
    return piece.size() + newlines * (_lineEnd.size() - 1);
}

char* CRecordLine::PutText(char* out, std::string_view piece) const
{
    if (_newlineIsLineEnd) return Put(out, piece);
    return PutWithLineEnds(out, piece, _lineEnd);
}

std::size_t FormatTimestamp(const std::tm& time, char* out, std::size_t size)
{
    const int year = time.tm_year <= 1900 ? time.tm_year + 1900 : time.tm_year;
    const int written =
        std::snprintf(out, size, "[%4d-%02d-%02d %02d:%02d:%02d]", year, time.tm_mon + 1,
                      time.tm_mday, time.tm_hour, time.tm_min, time.tm_sec);
    if (written < 0) return 0;
    return std::min(static_cast<std::size_t>(written), size - 1);  // what snprintf kept
}

const std::string& CRecordLine::Format(std::time_t now, int level, const std::string& tag,
                                       const std::string& sourceFile, int line,
                                       const std::string& text)
{
    if (now != _stampSecond) {
        _stampLength = FormatTimestamp(platform::LocalTime(now), _stamp, sizeof _stamp);
        _stampSecond = now;
    }
    char levelDigits[kDecimalSize];
    const std::string_view levelName = LevelName(level, levelDigits);
    char lineDigits[kDecimalSize];
    const std::string_view lineNumber = Decimal(line, lineDigits);
    const std::string_view fileName =
        std::string_view(sourceFile).substr(FileNameStart(sourceFile));

    // The whole length first, so the pieces are copied straight into place.
    _buffer.resize(_stampLength + 1 + levelName.size() + 1 + WrittenSize(tag) + 1 +
                   WrittenSize(fileName) + kLineOpener.size() + lineNumber.size() +
                   kLineCloser.size() + WrittenSize(text) + WrittenSize("\n"));
    char* out = &_buffer[0];
    out = Put(out, std::string_view(_stamp, _stampLength));
    *out++ = ' ';
    out = Put(out, levelName);
    *out++ = ' ';
    out = PutText(out, tag);
    *out++ = ' ';
    out = PutText(out, fileName);
    out = Put(out, kLineOpener);
    out = Put(out, lineNumber);
    out = Put(out, kLineCloser);
    out = PutText(out, text);
    PutText(out, "\n");
    return _buffer;
}

void CRecordLine::Trim()
{
    if (_buffer.capacity() > kKeptBufferCapacity) std::string().swap(_buffer);
}

}  // namespace prelta
