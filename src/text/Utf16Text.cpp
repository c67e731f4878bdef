/*
 * Converts text between UTF-16 and UTF-8, replacing malformed input with U+FFFD instead of
 * stopping at it. The functions that write through a raw pointer do not check for room, so their
 * callers must provide the worst case first. The appending ones do this by growing the string to
 * that bound and cutting it back to the end pointer they get. The length count must choose the
 * same cases as the UTF-8 writer, or sizes taken from it would not match the bytes written.
 */
#include "text/Utf16Text.h"

#include "text/Utf8Text.h"

namespace prelta {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsLeadSurrogate(char32_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsTrailSurrogate(char32_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Expects a code point up to 0x10FFFF that is not a surrogate, which it would encode unchecked.
// U+20AC takes the three-byte branch and becomes E2 82 AC.
char* PutUtf8(char32_t codePoint, char* out)
{
    if (codePoint < 0x80) {
        *out++ = static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        *out++ = static_cast<char>(0xC0 | (codePoint >> 6));
        *out++ = static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (codePoint >> 12));
        *out++ = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (codePoint >> 18));
        *out++ = static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (codePoint & 0x3F));
    }
    return out;
}

// ASCII, which most pieces are all of, four units at a time: where the run
// of four-unit blocks from i ends.
std::size_t PutAsciiRun(Utf16View text, std::size_t i, char*& out)
{
    const std::size_t size = text.size();
    while (i + 4 <= size) {
        const auto a = static_cast<char16_t>(text[i]);
        const auto b = static_cast<char16_t>(text[i + 1]);
        const auto c = static_cast<char16_t>(text[i + 2]);
        const auto d = static_cast<char16_t>(text[i + 3]);
        // A bit set at position 7 or above in any of the four units shows in the combined value.
        // Nothing of such a block is written; the caller takes its units one at a time.
        if (((a | b | c | d) & 0xFF80) != 0) break;
        out[0] = static_cast<char>(a);
        out[1] = static_cast<char>(b);
        out[2] = static_cast<char>(c);
        out[3] = static_cast<char>(d);
        out += 4;
        i += 4;
    }
    return i;
}

}  // namespace

std::size_t Utf8LengthOfUtf16(Utf16View text)
{
    const std::size_t size = text.size();
    std::size_t length = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const char32_t unit = static_cast<char16_t>(text[i]);
        if (unit < 0x80) {
            length += 1;
        } else if (unit < 0x800) {
            length += 2;
        } else if (IsLeadSurrogate(unit) && i + 1 < size &&
                   IsTrailSurrogate(static_cast<char16_t>(text[i + 1]))) {
            length += 4;
            // The four bytes cover both units; without this step the trail would be counted again
            // as a lone surrogate.
            ++i;
        } else {
            length += 3;  // also U+FFFD for a lone surrogate
        }
    }
    return length;
}

char* PutUtf8OfUtf16(Utf16View text, char* out)
{
    const std::size_t size = text.size();
    std::size_t i = 0;
    // The block run is tried again after each single unit. It leaves i unchanged when fewer than
    // four units remain or the block is mixed, so ASCII units can still reach the loop body.
    while ((i = PutAsciiRun(text, i, out)) < size) {
        const char32_t unit = static_cast<char16_t>(text[i++]);
        if (unit < 0x80) {
            *out++ = static_cast<char>(unit);
            continue;
        }
        char32_t codePoint = unit;
        if (IsLeadSurrogate(unit) && i < size && IsTrailSurrogate(static_cast<char16_t>(text[i]))) {
            const char32_t trail = static_cast<char16_t>(text[i++]);
            // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            codePoint = 0x10000 + ((unit - 0xD800) << 10) + (trail - 0xDC00);
        } else if (IsLeadSurrogate(unit) || IsTrailSurrogate(unit)) {
            // Only the lone surrogate is consumed; the unit after it is read afresh in the next
            // round.
            codePoint = kReplacement;
        }
        out = PutUtf8(codePoint, out);
    }
    return out;
}

void AppendUtf8OfUtf16(Utf16View text, std::string& out)
{
    const std::size_t start = out.size();
    out.resize(start + kUtf8BytesPerUtf16Unit * text.size());
    // Taken after the resize, which may move the string's storage.
    char* const first = &out[0];
    out.resize(static_cast<std::size_t>(PutUtf8OfUtf16(text, first + start) - first));
}

Utf16Unit* PutUtf16OfUtf8(std::string_view text, Utf16Unit* out)
{
    while (!text.empty()) {
        const auto lead = static_cast<unsigned char>(text[0]);
        if (lead < 0x80) {
            *out++ = static_cast<Utf16Unit>(lead);
            text.remove_prefix(1);
            continue;
        }
        // The text is not empty here, as the call requires, and the length is at least one even
        // for an ill-formed sequence, so the loop always advances.
        const Utf8Character character = FirstUtf8Character(text);
        text.remove_prefix(character.length);
        if (character.codePoint < 0x10000) {
            *out++ = static_cast<Utf16Unit>(character.codePoint);
        } else {
            // Splits the code point into ten-bit halves: 0x1F600 leaves 0xF600, which gives D83D
            // and DE00.
            const char32_t above = character.codePoint - 0x10000;
            *out++ = static_cast<Utf16Unit>(0xD800 + (above >> 10));
            *out++ = static_cast<Utf16Unit>(0xDC00 + (above & 0x3FF));
        }
    }
    return out;
}

void AppendUtf16OfUtf8(std::string_view text, Utf16String& out)
{
    const std::size_t start = out.size();
    // One unit per byte is enough: a four-byte character makes two units, and any shorter sequence
    // makes one.
    out.resize(start + text.size());
    Utf16Unit* const first = &out[0];
    out.resize(static_cast<std::size_t>(PutUtf16OfUtf8(text, first + start) - first));
}

}  // namespace prelta
