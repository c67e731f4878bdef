// Fuzzes the conversions between UTF-16 and UTF-8 and the record pieces made
// from them (CFileText, as on Linux and in UTF-8 mode):
//   - UTF-16 units from the input become well-formed UTF-8 of exactly the
//     length counted beforehand, the same whether put in room of their own or
//     appended; converted back they give the units again, each unpaired
//     surrogate as U+FFFD;
//   - bytes from the input read as UTF-8 and converted to UTF-16 give, back
//     in UTF-8, exactly the repair of the bytes (AppendRepairedUtf8);
//   - CFileText makes each piece that same UTF-8, whether it fits its buffer
//     or not.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Utf8Check.h"
#include "record/FileText.h"
#include "text/Utf16Text.h"
#include "text/Utf8Text.h"

namespace {

void Check(bool holds, const char* what)
{
    if (holds) return;
    std::fprintf(stderr, "fails: %s\n", what);
    std::abort();
}

bool IsSurrogate(char32_t unit)
{
    return unit >= 0xD800 && unit <= 0xDFFF;
}

// units with each surrogate that is not one of a pair replaced by U+FFFD.
prelta::Utf16String Repaired(const prelta::Utf16String& units)
{
    prelta::Utf16String repaired;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char32_t unit = static_cast<char16_t>(units[i]);
        const bool pairs = unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() &&
                           static_cast<char16_t>(units[i + 1]) >= 0xDC00 &&
                           static_cast<char16_t>(units[i + 1]) <= 0xDFFF;
        if (pairs) {
            repaired += units[i];
            repaired += units[++i];
        } else {
            repaired += IsSurrogate(unit) ? prelta::Utf16Unit(0xFFFD) : units[i];
        }
    }
    return repaired;
}

std::string Utf8Of(const prelta::Utf16String& units)
{
    std::string utf8;
    prelta::AppendUtf8OfUtf16(units, utf8);
    return utf8;
}

void CheckUtf16(const prelta::Utf16String& units)
{
    std::vector<char> room(prelta::kUtf8BytesPerUtf16Unit * units.size() + 1);
    const char* const end = prelta::PutUtf8OfUtf16(units, room.data());
    const std::string put(room.data(), static_cast<std::size_t>(end - room.data()));
    Check(put.size() == prelta::Utf8LengthOfUtf16(units), "the counted length");
    Check(put == Utf8Of(units), "put and appended alike");
    Check(IsWellFormedUtf8(put), "well-formed UTF-8");
    prelta::Utf16String back;
    prelta::AppendUtf16OfUtf8(put, back);
    Check(back == Repaired(units), "the units again, unpaired surrogates as U+FFFD");
}

void CheckUtf8(const std::string& bytes)
{
    prelta::Utf16String units;
    prelta::AppendUtf16OfUtf8(bytes, units);
    Check(units.size() <= bytes.size(), "at most one unit a byte");
    std::string repaired;
    prelta::AppendRepairedUtf8(bytes, repaired);
    Check(Utf8Of(units) == repaired, "back in UTF-8, the repair of the bytes");
}

void CheckFileText(const prelta::Utf16String pieces[3])
{
    const prelta::CFileText fileText(pieces[0], pieces[1], pieces[2], true);
    const prelta::RecordFields fields = fileText.Fields(1, 2);
    Check(fields.inFileEncoding, "marked as the file's text");
    Check(fields.tag == Utf8Of(pieces[0]), "the tag's UTF-8");
    Check(fields.sourceFile == Utf8Of(pieces[1]), "the source file's UTF-8");
    Check(fields.text == Utf8Of(pieces[2]), "the text's UTF-8");
}

prelta::Utf16String UnitsOf(FuzzedDataProvider& input, std::size_t count)
{
    prelta::Utf16String units;
    for (std::size_t i = 0; i < count && input.remaining_bytes() >= 2; ++i) {
        // Surrogates often, so that pairs and lone halves both come up.
        const auto unit = input.ConsumeIntegral<std::uint16_t>();
        units +=
            static_cast<prelta::Utf16Unit>(input.ConsumeBool() ? 0xD800 | (unit & 0x7FF) : unit);
    }
    return units;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::string bytes = input.ConsumeRandomLengthString(size);
    CheckUtf8(bytes);
    prelta::Utf16String pieces[3];
    for (prelta::Utf16String& piece : pieces) {
        piece = UnitsOf(input, input.ConsumeIntegralInRange<std::size_t>(0, 600));
        CheckUtf16(piece);
    }
    CheckFileText(pieces);
    return 0;
}
