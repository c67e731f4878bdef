#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "record/RecordLine.h"
#include "text/Utf16Text.h"

namespace prelta {

// The tag, source file and text of a record that the host passed in UTF-16
// or declared as UTF-8, in the text the trace file is written in, so that
// every piece of one line has the same encoding:
//   - UTF-8 in UTF-8 mode (TraceEncoding), and wherever the narrow code page
//     is UTF-8 (POSIX); each ill-formed sequence and each surrogate that is
//     not one of a pair becomes U+FFFD;
//   - otherwise (Windows) the ANSI code page, "?" for each character it
//     cannot spell.
// Made on the caller's stack before the record takes the lock, in a buffer
// of its own, so that the UTF-16 pieces of an ordinary record need no heap; a
// piece that does not fit is made in a string of its slot. Making a piece
// throws std::bad_alloc when memory runs out.
class CFileText
{
public:
    CFileText(Utf16View tag, Utf16View sourceFile, Utf16View text, bool utf8Mode);
    CFileText(std::string_view tag, std::string_view sourceFile, std::string_view text,
              bool utf8Mode);

    CFileText(const CFileText&) = delete;
    CFileText& operator=(const CFileText&) = delete;

    // The record's fields, marked as the file's text already; valid while
    // this lives.
    RecordFields Fields(int level, int line) const
    {
        return {level, _pieces[0], _pieces[1], line, _pieces[2], true};
    }

private:
    static constexpr std::size_t kSize = 1024;
    static constexpr std::size_t kSlots = 3;

    std::string_view Made(std::size_t slot, Utf16View piece);
    std::string_view Made(std::size_t slot, std::string_view piece);
    std::string_view Utf8Of(std::size_t slot, Utf16View piece);
    std::string_view NarrowOf(std::size_t slot, Utf16View piece);
    // size bytes at the buffer's free room, or in the slot's string when the
    // room is too small.
    char* Room(std::size_t slot, std::size_t size);

    bool _utf8;
    std::size_t _used = 0;
    std::string_view _pieces[kSlots];
    std::string _overflow[kSlots];
    Utf16String _wide;
    char _buffer[kSize];
};

}  // namespace prelta
