#include "record/RecordLine.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "crash/UtcOffset.h"
#include "file/TraceFileName.h"
#include "platform/Platform.h"
#include "text/Utf8Text.h"

namespace {

using prelta::kStampRoom;

// The level names, four letters each, at four times the level.
constexpr char kLevelNames[] = "    CRITERROWARNINFO";
constexpr int kLastNamedLevel = 4;
constexpr std::size_t kLevelNameSize = 4;
constexpr std::string_view kLineOpener = "(line ";
constexpr std::string_view kLineCloser = "):  ";
constexpr std::size_t kLongestDecimal = 11;  // "-2147483648"
// The encoder's slots of the three pieces that come from the host.
constexpr std::size_t kTagSlot = 0;
constexpr std::size_t kSourceSlot = 1;
constexpr std::size_t kTextSlot = 2;

// The body's bytes besides its pieces: the spaces, the opener and the closer,
// and the level and line numbers at their longest.
constexpr std::size_t kFixedBodySize =
    3 + kLongestDecimal + kLineOpener.size() + kLongestDecimal + kLineCloser.size();

// "00" to "99", so that the digits of a number are made two at a time.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

char* Put(char* out, std::string_view piece)
{
    std::memcpy(out, piece.data(), piece.size());
    return out + piece.size();
}

// A piece of any size. The short ones that most records have go as two blocks
// of a fixed size that overlap in the middle, cheaper than a call of memcpy.
char* PutPiece(char* out, std::string_view piece)
{
    const char* const data = piece.data();
    const std::size_t size = piece.size();
    if (size > 16 && size <= 32) {
        std::memcpy(out, data, 16);
        std::memcpy(out + size - 16, data + size - 16, 16);
    } else if (size >= 8 && size <= 16) {
        std::memcpy(out, data, 8);
        std::memcpy(out + size - 8, data + size - 8, 8);
    } else if (size >= 4 && size < 8) {
        std::memcpy(out, data, 4);
        std::memcpy(out + size - 4, data + size - 4, 4);
    } else {
        std::memcpy(out, data, size);
    }
    return out + size;
}

// The number of decimal digits of value.
std::size_t DigitCount(unsigned value)
{
    constexpr std::size_t kMostDigits = 10;  // of a 32-bit number
    std::size_t count = 1;
    for (unsigned long long limit = 10; count < kMostDigits && value >= limit; limit *= 10) {
        ++count;
    }
    return count;
}

// value in decimal as a stream writes an int, its digits made two at a time
// from the end.
char* PutDecimal(char* out, int value)
{
    // Unsigned, so that INT_MIN negates without overflow.
    unsigned magnitude =
        value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    if (value < 0) *out++ = '-';
    char* const end = out + DigitCount(magnitude);
    char* first = end;
    while (magnitude >= 100) {
        first -= 2;
        std::memcpy(first, kDigitPairs + 2 * (magnitude % 100), 2);
        magnitude /= 100;
    }
    if (magnitude >= 10) {
        std::memcpy(first - 2, kDigitPairs + 2 * magnitude, 2);
    } else {
        first[-1] = static_cast<char>('0' + magnitude);
    }
    return end;
}

// Levels without a name are written as their number, so a record never reads
// past the name table.
char* PutLevelName(char* out, int level)
{
    if (level < 1 || level > kLastNamedLevel) return PutDecimal(out, level);
    std::memcpy(out, kLevelNames + kLevelNameSize * level, kLevelNameSize);
    return out + kLevelNameSize;
}

// How the pieces of a body are written where the line end is "\n": as they
// are.
struct PlainText {
    char* Put(char* out, std::string_view piece) const { return PutPiece(out, piece); }
    char* PutLineEnd(char* out) const
    {
        *out = '\n';
        return out + 1;
    }
};

// How they are written where it is not: each "\n" as the line end. The
// pieces are copied eight bytes at a time while a word holds no "\n", which
// is cheaper than a search and a copy by the C runtime, called per piece.
struct TranslatedText {
    std::string_view lineEnd;

    char* Put(char* out, std::string_view piece) const
    {
        const char* in = piece.data();
        const char* const end = in + piece.size();
        while (in != end) {
            if (end - in >= 8) {
                std::uint64_t word;
                std::memcpy(&word, in, 8);
                if (!HasNewline(word)) {
                    std::memcpy(out, &word, 8);
                    in += 8;
                    out += 8;
                    continue;
                }
            }
            const char byte = *in++;
            if (byte == '\n') {
                out = PutLineEnd(out);
            } else {
                *out++ = byte;
            }
        }
        return out;
    }
    char* PutLineEnd(char* out) const { return ::Put(out, lineEnd); }

private:
    static bool HasNewline(std::uint64_t word)
    {
        constexpr std::uint64_t kEveryByte = 0x0101010101010101ull;
        const std::uint64_t zeroWhereNewline = word ^ (kEveryByte * '\n');
        return ((zeroWhereNewline - kEveryByte) & ~zeroWhereNewline & (kEveryByte * 0x80)) != 0;
    }
};

// The size of piece once each "\n" is written as lineEnd.
std::size_t WrittenSize(std::string_view piece, std::string_view lineEnd)
{
    if (lineEnd == "\n") return piece.size();
    const auto newlines = static_cast<std::size_t>(std::count(piece.begin(), piece.end(), '\n'));
    return piece.size() + newlines * (lineEnd.size() - 1);
}

// The fields of a record's body: the host's pieces, or in UTF-8 mode their
// UTF-8 text.
struct Body {
    int level;
    std::string_view tag;
    std::string_view sourceFile;
    int line;
    std::string_view text;
};

Body HostBody(const prelta::RecordFields& fields)
{
    return {fields.level, fields.tag, fields.sourceFile, fields.line, fields.text};
}

bool IsAscii(const Body& body)
{
    return prelta::IsAscii(body.tag) && prelta::IsAscii(body.sourceFile) &&
           prelta::IsAscii(body.text);
}

// The most bytes that body can take, found without looking at its pieces: as
// if each of their bytes were a "\n".
std::size_t MostBodySize(const Body& body, std::string_view lineEnd)
{
    const std::size_t pieces = body.tag.size() + body.sourceFile.size() + body.text.size();
    return kFixedBodySize + (pieces + 1) * lineEnd.size();
}

// The most bytes that body takes, its newlines counted.
std::size_t BodySize(const Body& body, std::string_view lineEnd)
{
    return kFixedBodySize + WrittenSize(body.tag, lineEnd) + WrittenSize(body.sourceFile, lineEnd) +
           WrittenSize(body.text, lineEnd) + lineEnd.size();
}

// Everything of the line after the time stamp, from the space that follows
// it to the line end, at out; where it ends is returned. Inlined, so that
// building an ordinary record in its draft makes no call of its own.
template <typename Text>
[[gnu::always_inline]] inline char* PutBody(char* out, const Body& body, const Text& text)
{
    const std::string_view sourceFile = body.sourceFile;
    const std::size_t nameStart = prelta::FileNameStart(sourceFile);
    const std::string_view fileName(sourceFile.data() + nameStart, sourceFile.size() - nameStart);
    *out++ = ' ';
    out = PutLevelName(out, body.level);
    *out++ = ' ';
    out = text.Put(out, body.tag);
    *out++ = ' ';
    out = text.Put(out, fileName);
    out = Put(out, kLineOpener);
    out = PutDecimal(out, body.line);
    out = Put(out, kLineCloser);
    out = text.Put(out, body.text);
    return text.PutLineEnd(out);
}

[[gnu::always_inline]] inline char* PutBody(char* out, const Body& body, std::string_view lineEnd)
{
    if (lineEnd == "\n") return PutBody(out, body, PlainText());
    return PutBody(out, body, TranslatedText{lineEnd});
}

// The stamp put in the room in front of the rest of the line.
std::string_view Joined(const prelta::CRecordLine::StampedLine& line)
{
    static_assert(prelta::kLongestTimestamp <= kStampRoom,
                  "the room in front of a body holds any stamp");
    char* const start = line.rest - line.stamp.size();
    PutPiece(start, line.stamp);
    return std::string_view(start, line.Size());
}

}  // namespace

namespace prelta {

CRecordDraft::CRecordDraft(const RecordFields& fields, std::string_view lineEnd, bool utf8)
    : _fields(fields), _lineEnd(lineEnd), _bodyEnd(nullptr)
{
    // ASCII is UTF-8 as it stands, and so is what is in the file's encoding.
    if (utf8 && !fields.inFileEncoding && !IsAscii(HostBody(fields))) return;
    const Body body = HostBody(fields);
    if (kStampRoom + MostBodySize(body, lineEnd) <= kSize) {
        _bodyEnd = PutBody(_buffer + kStampRoom, body, lineEnd);
    }
}

// The C runtime converts to local time once per second. In the form to the
// millisecond a new second also takes the offset anew, so a stamp after a
// change of the offset has the new one; within a second only the
// milliseconds change.
std::string_view CRecordLine::Stamp(CRecordDraft& draft, std::time_t now)
{
    return Joined(StampPieces(draft, now));
}

CRecordLine::StampedLine CRecordLine::StampApart(CRecordDraft& draft, std::time_t now)
{
    return StampPieces(draft, now);
}

std::string_view CRecordLine::StampedLine::Joined() const
{
    return ::Joined(*this);
}

[[gnu::always_inline]] inline CRecordLine::StampedLine CRecordLine::StampPieces(CRecordDraft& draft, std::time_t now)
{
    const Clock millisecondClock = _millisecondClock.load(std::memory_order_relaxed);
    if (millisecondClock == nullptr) {
        if (now != _stampSecond) MakeSecondStamp(now);
    } else {
        const platform::ClockTime clock = millisecondClock();
        if (clock.seconds != _stampSecond) MakeMillisecondStamp(clock.seconds);
        PutMilliseconds(_stamp + _millisecondsAt, clock.milliseconds);
    }
    const std::string_view stamp(_stamp, _stampLength);
    if (draft._bodyEnd == nullptr) {
        const Rest rest = BuildInBuffer(draft);
        return {stamp, rest.start, rest.size};
    }
    char* const start = draft._buffer + kStampRoom;
    return {stamp, start, static_cast<std::size_t>(draft._bodyEnd - start)};
}

// The body of a record its draft left here, built in the shared buffer: the
// source file is converted whole before its name is cut, so that a byte of a
// double-byte character is never taken for a separator.
CRecordLine::Rest CRecordLine::BuildInBuffer(const CRecordDraft& draft)
{
    Body body = HostBody(draft._fields);
    if (_utf8 && !draft._fields.inFileEncoding) {
        body.tag = _utf8->Encode(kTagSlot, body.tag);
        body.sourceFile = _utf8->Encode(kSourceSlot, body.sourceFile);
        body.text = _utf8->Encode(kTextSlot, body.text);
    }
    _buffer.resize(kStampRoom + BodySize(body, draft._lineEnd));
    _trimDue = true;
    char* const start = &_buffer[kStampRoom];
    char* const end = PutBody(start, body, draft._lineEnd);
    return {start, static_cast<std::size_t>(end - start)};
}

void CRecordLine::MakeSecondStamp(std::time_t second)
{
    const std::tm local = platform::LocalTime(second);
    _stampLength = FormatTimestamp(local, _stamp, sizeof _stamp);
    crash::KeepUtcOffset(OffsetOfLocalTime(local, second));
    _stampSecond = second;
}

void CRecordLine::MakeMillisecondStamp(std::time_t second)
{
    const platform::ZonedTime zoned = platform::LocalTimeWithOffset(second);
    _stampLength =
        FormatTimestampWithOffset(zoned.local, zoned.offsetSeconds, _stamp, _millisecondsAt);
    crash::KeepUtcOffset(zoned.offsetSeconds);
    _stampSecond = second;
}

void CRecordLine::TrimBuffers()
{
    if (_buffer.capacity() > kKeptBufferCapacity) std::string().swap(_buffer);
    if (_utf8) _utf8->Trim(kKeptBufferCapacity);
    _trimDue = false;
}

}  // namespace prelta
