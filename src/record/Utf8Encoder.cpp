#include "record/Utf8Encoder.h"

#include "platform/Platform.h"
#include "text/Utf8Text.h"

namespace prelta {

CUtf8Encoder::CUtf8Encoder() : _convertNarrow(platform::NarrowTextNeedsConversion()) {}

// A piece beyond ASCII: converted, or used where it stands when it is valid
// UTF-8 already.
std::string_view CUtf8Encoder::Changed(std::size_t slot, std::string_view piece)
{
    if (!_convertNarrow) return Repaired(slot, piece);
    _written = true;
    std::string& converted = _pieces[slot];
    platform::ConvertNarrowToUtf8(piece, _wide, converted);
    if (ValidUtf8Length(converted) == converted.size()) return converted;
    _repaired.clear();
    AppendRepairedUtf8(converted, _repaired);
    converted.assign(_repaired);
    return converted;
}

// piece itself when it is valid UTF-8, otherwise its repair in the slot.
std::string_view CUtf8Encoder::Repaired(std::size_t slot, std::string_view piece)
{
    if (ValidUtf8Length(piece) == piece.size()) return piece;
    _written = true;
    std::string& repaired = _pieces[slot];
    repaired.clear();
    AppendRepairedUtf8(piece, repaired);
    return repaired;
}

void CUtf8Encoder::TrimBuffers(std::size_t keptCapacity)
{
    _written = false;
    for (std::string& piece : _pieces) {
        if (piece.capacity() > keptCapacity) std::string().swap(piece);
    }
    if (_repaired.capacity() > keptCapacity) std::string().swap(_repaired);
    if (_wide.capacity() > keptCapacity) std::wstring().swap(_wide);
}

}  // namespace prelta
