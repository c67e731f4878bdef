#pragma once

#include <cstddef>
#include <string>
#include <string_view>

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

    std::string_view Encode(std::size_t slot, std::string_view piece);

    // Drops each buffer that has grown beyond keptCapacity.
    void Trim(std::size_t keptCapacity);

private:
    std::string_view Repaired(std::size_t slot, std::string_view piece);

    bool _convertNarrow;
    std::string _pieces[kSlots];
    std::string _repaired;
    std::wstring _wide;
};

}  // namespace prelta
