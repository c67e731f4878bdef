#include "text/Utf8Text.h"

#include <cstdint>
#include <cstring>

namespace prelta {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// The bytes of the sequence that starts at p, size bytes before the end: a
// well-formed character (valid), or the maximal subpart of an ill-formed one,
// at least one byte.
struct Sequence {
    std::size_t length;
    bool valid;
};

Sequence SequenceAt(const unsigned char* p, std::size_t size)
{
    const unsigned char lead = p[0];
    if (lead < 0x80) return {1, true};
    // The second byte's range narrows for E0, ED, F0 and F4, which would
    // otherwise spell overlong forms, surrogates or values above U+10FFFF.
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return {1, false};
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (i >= size || p[i] < low || p[i] > high) return {i, false};
        low = 0x80;
        high = 0xBF;
    }
    return {length, true};
}

using utf8_detail::Block;
using utf8_detail::kHighBits;

// Eight bytes at a time.
std::size_t AsciiRun(const unsigned char* p, std::size_t size)
{
    std::size_t i = 0;
    while (i + 8 <= size && (Block(p + i) & kHighBits) == 0) i += 8;
    while (i < size && p[i] < 0x80) ++i;
    return i;
}

}  // namespace

std::size_t AsciiLength(std::string_view text)
{
    return AsciiRun(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

std::size_t ValidUtf8Length(std::string_view text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        i += AsciiRun(p + i, size - i);
        if (i == size) break;
        const Sequence sequence = SequenceAt(p + i, size - i);
        if (!sequence.valid) break;
        i += sequence.length;
    }
    return i;
}

// Written in place into room for the worst case, every byte a replacement,
// and cut to what was written.
void AppendRepairedUtf8(std::string_view text, std::string& out)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    const std::size_t start = out.size();
    out.resize(start + kReplacement.size() * size);
    char* const first = &out[0];
    char* put = first + start;
    std::size_t i = 0;
    while (i < size) {
        const std::size_t ascii = AsciiRun(p + i, size - i);
        std::memcpy(put, p + i, ascii);
        put += ascii;
        i += ascii;
        if (i == size) break;
        const Sequence sequence = SequenceAt(p + i, size - i);
        if (sequence.valid) {
            std::memcpy(put, p + i, sequence.length);
            put += sequence.length;
        } else {
            std::memcpy(put, kReplacement.data(), kReplacement.size());
            put += kReplacement.size();
        }
        i += sequence.length;
    }
    out.resize(static_cast<std::size_t>(put - first));
}

Utf8Character FirstUtf8Character(std::string_view text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const Sequence sequence = SequenceAt(p, text.size());
    if (!sequence.valid) return {0xFFFD, sequence.length};
    // The lead byte's bits below its length marker, then six from each
    // continuation byte.
    constexpr unsigned char kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t codePoint = p[0] & kLeadBits[sequence.length];
    for (std::size_t i = 1; i < sequence.length; ++i) codePoint = (codePoint << 6) | (p[i] & 0x3F);
    return {codePoint, sequence.length};
}

}  // namespace prelta
