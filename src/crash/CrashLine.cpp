/*
 * Turns the facts of a crash into one line of text in a buffer the caller owns.
 * CCrashRecord::Write first has FormatCrashStamp build the time stamp, then hands it to
 * BuildCrashLine, which puts the pieces in order through a LineOut. LineOut holds only pointers
 * into that buffer and converts numbers in small arrays on the stack, so nothing here allocates.
 * What does not fit is dropped without an error; the returned length counts the bytes written, and
 * no terminating zero is added.
 */
#include "crash/CrashLine.h"

#include <cstdint>

#include "crash/UtcOffset.h"

namespace prelta::crash {

namespace {

// The line's fixed fields between the stamp and the crash's own text.
constexpr std::string_view kRecordFields = " CRIT CRASH crash(line 0):  ";
// Caps the crash's name and the module's name each: two long ones take 256 of the 512 bytes of
// kCrashLineSize and leave room for the addresses and the thread after them.
constexpr std::size_t kLongestModule = 128;

// Appends to a buffer of fixed size and cuts what does not fit, keeping room
// for the line end, so that the line always ends whole.
class LineOut
{
public:
    LineOut(char* out, std::size_t size) : _start(out), _at(out), _end(out + size) {}

    void Put(std::string_view text)
    {
        for (const char byte : text) PutByte(byte);
    }
    // ASCII as it is, every other byte as "?".
    void PutAscii(const char* text, std::size_t most)
    {
        for (std::size_t i = 0; i < most && text[i] != '\0'; ++i) {
            const auto byte = static_cast<unsigned char>(text[i]);
            PutByte(byte >= 0x20 && byte < 0x7F ? text[i] : '?');
        }
    }
    void PutDecimal(std::uint64_t value, int width = 1)
    {
        // 20 digits hold the largest 64-bit value. They come out lowest first and are written
        // backwards; the do loop gives 0 its one digit.
        char digits[20];
        int count = 0;
        do {
            digits[count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        // Zeros fill up to width: 42 with width 3 gives 042, and a number longer than width keeps
        // its digits.
        for (; width > count; --width) PutByte('0');
        while (count > 0) PutByte(digits[--count]);
    }
    void PutHex(std::uint64_t value, int width = 1)
    {
        char digits[16];
        int count = 0;
        do {
            digits[count++] = "0123456789ABCDEF"[value % 16];
            value /= 16;
        } while (value != 0);
        for (; width > count; --width) PutByte('0');
        while (count > 0) PutByte(digits[--count]);
    }
    // Hexadecimal with "0x", in lower case as addresses are read.
    void PutAddress(std::uint64_t value)
    {
        Put("0x");
        char digits[16];
        int count = 0;
        do {
            digits[count++] = "0123456789abcdef"[value % 16];
            value /= 16;
        } while (value != 0);
        while (count > 0) PutByte(digits[--count]);
    }
    // The line end goes into the room the other pieces left for it.
    std::size_t Finish(std::string_view lineEnd)
    {
        // Gives back what KeepRoomFor took, so a line end that is not empty needs that call first,
        // with the same text; otherwise _end would pass the buffer.
        _end += lineEnd.size();
        Put(lineEnd);
        return static_cast<std::size_t>(_at - _start);
    }
    void KeepRoomFor(std::string_view lineEnd) { _end -= lineEnd.size(); }

private:
    void PutByte(char byte)
    {
        if (_at < _end) *_at++ = byte;
    }

    char* _start;
    char* _at;
    char* _end;
};

}  // namespace

std::size_t FormatCrashStamp(StampForm form, const platform::CrashTime& now, long utcOffset,
                             char* out)
{
    // Adding the offset first and splitting the sum as UTC gives the local fields.
    const std::tm local = CivilTimeOfSeconds(static_cast<long long>(now.seconds) + utcOffset);
    LineOut stamp(out, kLongestCrashStamp);
    stamp.Put("[");
    stamp.PutDecimal(static_cast<std::uint64_t>(local.tm_year + 1900), 4);
    stamp.Put("-");
    stamp.PutDecimal(static_cast<std::uint64_t>(local.tm_mon + 1), 2);
    stamp.Put("-");
    stamp.PutDecimal(static_cast<std::uint64_t>(local.tm_mday), 2);
    stamp.Put(" ");
    stamp.PutDecimal(static_cast<std::uint64_t>(local.tm_hour), 2);
    stamp.Put(":");
    stamp.PutDecimal(static_cast<std::uint64_t>(local.tm_min), 2);
    stamp.Put(":");
    stamp.PutDecimal(static_cast<std::uint64_t>(local.tm_sec), 2);
    if (form == StampForm::kMilliseconds) {
        // The sign is written apart, as a negative value cast to unsigned would become huge:
        // -12600 gives 210 minutes, written as -03:30.
        const long minutes = (utcOffset < 0 ? -utcOffset : utcOffset) / 60;
        stamp.Put(".");
        stamp.PutDecimal(static_cast<std::uint64_t>(now.milliseconds), 3);
        stamp.Put(utcOffset < 0 ? "-" : "+");
        stamp.PutDecimal(static_cast<std::uint64_t>(minutes / 60), 2);
        stamp.Put(":");
        stamp.PutDecimal(static_cast<std::uint64_t>(minutes % 60), 2);
    }
    stamp.Put("]");
    return stamp.Finish(std::string_view());
}

std::size_t BuildCrashLine(const platform::CrashFacts& facts, std::string_view stamp,
                           std::string_view lineEnd, char* out, std::size_t size)
{
    // Without this check KeepRoomFor would move _end to before the start of out.
    if (size < lineEnd.size()) return 0;
    LineOut line(out, size);
    line.KeepRoomFor(lineEnd);
    line.Put(stamp);
    line.Put(kRecordFields);
    line.PutAscii(facts.name, kLongestModule);
    line.Put(" (");
    if (facts.numberInHex) {
        line.Put("0x");
        line.PutHex(facts.number, 8);
    } else {
        line.PutDecimal(facts.number);
    }
    line.Put(")");
    if (facts.hasInstruction) {
        line.Put(" at ");
        // An offset into the module stays comparable between runs that load it at different
        // addresses; without a module the bare address is written.
        if (facts.module != nullptr) {
            line.PutAscii(facts.module, kLongestModule);
            line.Put("+");
            line.PutAddress(facts.moduleOffset);
        } else {
            line.PutAddress(facts.instruction);
        }
    }
    if (facts.hasAccess) {
        line.Put(", address ");
        line.PutAddress(facts.accessAddress);
        if (facts.accessKind != nullptr) {
            line.Put(" (");
            line.Put(facts.accessKind);
            line.Put(")");
        }
    }
    line.Put(", thread ");
    line.PutDecimal(facts.thread);
    return line.Finish(lineEnd);
}

}  // namespace prelta::crash
