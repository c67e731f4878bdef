#include "record/FileText.h"

#include "platform/Platform.h"
#include "text/Utf8Text.h"

namespace prelta {

namespace {

constexpr std::size_t kTag = 0;
constexpr std::size_t kSourceFile = 1;
constexpr std::size_t kText = 2;

}  // namespace

CFileText::CFileText(Utf16View tag, Utf16View sourceFile, Utf16View text, bool utf8Mode)
    : _utf8(utf8Mode || !platform::NarrowTextNeedsConversion())
{
    _pieces[kTag] = Made(kTag, tag);
    _pieces[kSourceFile] = Made(kSourceFile, sourceFile);
    _pieces[kText] = Made(kText, text);
}

CFileText::CFileText(std::string_view tag, std::string_view sourceFile, std::string_view text,
                     bool utf8Mode)
    : _utf8(utf8Mode || !platform::NarrowTextNeedsConversion())
{
    _pieces[kTag] = Made(kTag, tag);
    _pieces[kSourceFile] = Made(kSourceFile, sourceFile);
    _pieces[kText] = Made(kText, text);
}

std::string_view CFileText::Made(std::size_t slot, Utf16View piece)
{
    return _utf8 ? Utf8Of(slot, piece) : NarrowOf(slot, piece);
}

// ASCII is the same in every code page and in UTF-8, and valid UTF-8 is the
// file's text in UTF-8: both are used where they stand.
std::string_view CFileText::Made(std::size_t slot, std::string_view piece)
{
    if (IsAscii(piece)) return piece;
    if (_utf8) {
        if (ValidUtf8Length(piece) == piece.size()) return piece;
        std::string& repaired = _overflow[slot];
        AppendRepairedUtf8(piece, repaired);
        return repaired;
    }
    _wide.clear();
    AppendUtf16OfUtf8(piece, _wide);
    return NarrowOf(slot, _wide);
}

// Put at once where the free room holds the longest UTF-8 the piece can
// take; counted first where it may not.
std::string_view CFileText::Utf8Of(std::size_t slot, Utf16View piece)
{
    if (kUtf8BytesPerUtf16Unit * piece.size() <= kSize - _used) {
        char* const out = _buffer + _used;
        const auto size = static_cast<std::size_t>(PutUtf8OfUtf16(piece, out) - out);
        _used += size;
        return std::string_view(out, size);
    }
    const std::size_t size = Utf8LengthOfUtf16(piece);
    char* const out = Room(slot, size);
    PutUtf8OfUtf16(piece, out);
    return std::string_view(out, size);
}

// The code page's bytes are counted by the conversion itself, tried first in
// the buffer's free room.
std::string_view CFileText::NarrowOf(std::size_t slot, Utf16View piece)
{
    char* const free = _buffer + _used;
    const std::size_t room = kSize - _used;
    const std::size_t size = platform::PutNarrowOfUtf16(piece, free, room);
    if (size <= room) {
        _used += size;
        return std::string_view(free, size);
    }
    std::string& overflow = _overflow[slot];
    overflow.resize(size);
    const std::size_t made = platform::PutNarrowOfUtf16(piece, &overflow[0], size);
    overflow.resize(made <= size ? made : 0);
    return overflow;
}

char* CFileText::Room(std::size_t slot, std::size_t size)
{
    if (size <= kSize - _used) {
        char* const out = _buffer + _used;
        _used += size;
        return out;
    }
    std::string& overflow = _overflow[slot];
    overflow.resize(size);
    return &overflow[0];
}

}  // namespace prelta
