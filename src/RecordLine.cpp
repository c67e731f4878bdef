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
constexpr std::size_t kLevelNameSize = 4;  // of every named level
constexpr std::string_view kLineOpener = "(line ";
constexpr std::string_view kLineCloser = "):  ";
// The encoder's slots of the three pieces that come from the host.
constexpr std::size_t kTagSlot = 0;
constexpr std::size_t kSourceSlot = 1;
constexpr std::size_t kTextSlot = 2;

// "00" to "99", so that the digits of a number are made two at a time.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The number of characters of value in decimal as a stream writes an int.
std::size_t DecimalSize(int value)
{
    // Work in unsigned so that INT_MIN negates without overflow.
    unsigned magnitude =
        value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    std::size_t size = value < 0 ? 2 : 1;
    for (; magnitude >= 10; magnitude /= 10) ++size;
    return size;
}

// value in decimal into the size bytes at out (size from DecimalSize), written
// from the end, so that no copy of the digits is needed.
char* PutDecimal(char* out, int value, std::size_t size)
{
    char* const end = out + size;
    char* first = end;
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
    return end;
}

bool IsNamedLevel(int level)
{
    return level >= 1 && level <= kLastNamedLevel;
}

// Levels without a name are written as their number, so a record never reads
// past the name table.
std::size_t LevelNameSize(int level)
{
    return IsNamedLevel(level) ? kLevelNameSize : DecimalSize(level);
}

char* PutLevelName(char* out, int level, std::size_t size)
{
    if (!IsNamedLevel(level)) return PutDecimal(out, level, size);
    std::memcpy(out, kLevelNames[level].data(), kLevelNameSize);  // a fixed-size store
    return out + kLevelNameSize;
}

char* Put(char* out, std::string_view piece)
{
    std::memcpy(out, piece.data(), piece.size());
    return out + piece.size();
}

// A piece of 16 to 32 bytes, such as the time stamp, as two fixed-size blocks
// that overlap in the middle: cheaper than a call of memcpy.
char* PutShort(char* out, std::string_view piece)
{
    constexpr std::size_t kBlock = 16;
    const std::size_t size = piece.size();
    if (size < kBlock || size > 2 * kBlock) return Put(out, piece);
    std::memcpy(out, piece.data(), kBlock);
    std::memcpy(out + size - kBlock, piece.data() + size - kBlock, kBlock);
    return out + size;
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

// The pieces' UTF-8 text in place of the host's bytes. The source file is
// converted whole before its name is cut, so that a byte of a double-byte
// character is never taken for a separator.
void CRecordLine::EncodePieces(std::string_view& tag, std::string_view& sourceFile,
                               std::string_view& text)
{
    tag = _utf8->Encode(kTagSlot, tag);
    sourceFile = _utf8->Encode(kSourceSlot, sourceFile);
    text = _utf8->Encode(kTextSlot, text);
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
    const std::size_t levelSize = LevelNameSize(level);
    const std::size_t lineSize = DecimalSize(line);
    std::string_view tagPiece = tag;
    std::string_view sourcePiece = sourceFile;
    std::string_view textPiece = text;
    if (_utf8) EncodePieces(tagPiece, sourcePiece, textPiece);
    const std::string_view fileName = sourcePiece.substr(FileNameStart(sourcePiece));

    // The whole length first, so the pieces are copied straight into place.
    _buffer.resize(_stampLength + 1 + levelSize + 1 + WrittenSize(tagPiece) + 1 +
                   WrittenSize(fileName) + kLineOpener.size() + lineSize + kLineCloser.size() +
                   WrittenSize(textPiece) + WrittenSize("\n"));
    char* out = &_buffer[0];
    out = PutShort(out, std::string_view(_stamp, _stampLength));
    *out++ = ' ';
    out = PutLevelName(out, level, levelSize);
    *out++ = ' ';
    out = PutText(out, tagPiece);
    *out++ = ' ';
    out = PutText(out, fileName);
    out = Put(out, kLineOpener);
    out = PutDecimal(out, line, lineSize);
    out = Put(out, kLineCloser);
    out = PutText(out, textPiece);
    PutText(out, "\n");
    return _buffer;
}

void CRecordLine::Trim()
{
    if (_buffer.capacity() > kKeptBufferCapacity) DropBuffer();
    if (_utf8) _utf8->Trim(kKeptBufferCapacity);
}

void CRecordLine::DropBuffer()
{
    std::string().swap(_buffer);
}

}  // namespace prelta
