#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "text/Utf8Text.h"

namespace prelta {

// Makes the pieces of a record line that come from the host (tag, source
// file, text) valid UTF-8: converted from the system's narrow code page where
// that is not UTF-8 (the ANSI code page on Windows), then every sequence that
// is still not valid UTF-8 replaced by U+FFFD. A piece that needs no change is
// used where it stands; any other is made in a buffer of its slot, which keeps
// it until the slot is used again. The buffers are reused from record to
// record, so that steady-state tracing allocates nothing.
class CUtf8Encoder
{
public:
    static constexpr std::size_t kSlots = 3;

    // Asks the platform once whether narrow text needs converting.
    CUtf8Encoder();

    // Every narrow code page spells ASCII as ASCII, and ASCII is UTF-8.
    std::string_view Encode(std::size_t slot, std::string_view piece)
    {
        return IsAscii(piece) ? piece : Changed(slot, piece);
    }

    // Drops each buffer that has grown beyond keptCapacity.
    void Trim(std::size_t keptCapacity)
    {
        if (_written) TrimBuffers(keptCapacity);
    }

private:
    std::string_view Changed(std::size_t slot, std::string_view piece);
    std::string_view Repaired(std::size_t slot, std::string_view piece);
    void TrimBuffers(std::size_t keptCapacity);

    bool _convertNarrow;
    bool _written = false;  // a buffer was written since the last trim
    std::string _pieces[kSlots];
    std::string _repaired;
    std::wstring _wide;
};

}  // namespace prelta
