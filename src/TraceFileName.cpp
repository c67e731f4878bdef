#include "TraceFileName.h"

#include <cstdint>
#include <string_view>

#include "NumberText.h"
#include "platform/Platform.h"

namespace prelta {

namespace {

constexpr std::uint64_t kLowBits = 0x7F7F7F7F7F7F7F7Full;
constexpr std::uint64_t kEveryByte = 0x0101010101010101ull;

// Eight bytes of text, byte i in bits 8i to 8i+7 whatever the byte order.
// Compilers make this one load.
std::uint64_t EightBytes(const char* text)
{
    const auto byte = [text](int i) {
        return static_cast<std::uint64_t>(static_cast<unsigned char>(text[i])) << (8 * i);
    };
    return byte(0) | byte(1) | byte(2) | byte(3) | byte(4) | byte(5) | byte(6) | byte(7);
}

// The top bit of each byte of word that is zero, and no other bit.
std::uint64_t ZeroBytes(std::uint64_t word)
{
    return ~(((word & kLowBits) + kLowBits) | word | kLowBits);
}

// Which bytes separate path components. A path is searched from its end eight
// bytes at a time, as every record cuts its source file name with this; the
// last few bytes of the search, and a set of more than two separators, go byte
// by byte.
struct SeparatorSet {
    static constexpr int kMaxWordSeparators = 2;
    bool contains[256] = {};
    std::uint64_t repeated[kMaxWordSeparators] = {};  // a separator in every byte
    int count = 0;

    explicit SeparatorSet(const char* separators)
    {
        for (const char* separator = separators; *separator != '\0'; ++separator) {
            const auto byte = static_cast<unsigned char>(*separator);
            contains[byte] = true;
            if (count < kMaxWordSeparators) repeated[count] = byte * kEveryByte;
            ++count;
        }
        // A set of one is searched for as the same separator twice.
        if (count == 1) repeated[1] = repeated[0];
    }

    bool SearchesWords() const { return count >= 1 && count <= kMaxWordSeparators; }

    // The top bit of each byte of word that is a separator.
    std::uint64_t SeparatorsIn(std::uint64_t word) const
    {
        return ZeroBytes(word ^ repeated[0]) | ZeroBytes(word ^ repeated[1]);
    }
};

// Which byte of a word holds the last (highest) of the marked bytes.
std::size_t LastMarkedByte(std::uint64_t marks)
{
    return static_cast<std::size_t>(63 - __builtin_clzll(marks)) / 8;
}

std::size_t AfterLastSeparator(const std::string& path, const SeparatorSet& separators)
{
    const char* const begin = path.data();
    const char* end = begin + path.size();
    if (separators.SearchesWords()) {
        for (; end - begin >= 8; end -= 8) {
            const std::uint64_t marks = separators.SeparatorsIn(EightBytes(end - 8));
            if (marks != 0) {
                return static_cast<std::size_t>(end - 8 - begin) + LastMarkedByte(marks) + 1;
            }
        }
    }
    for (; end != begin; --end) {
        if (separators.contains[static_cast<unsigned char>(end[-1])]) {
            return static_cast<std::size_t>(end - begin);
        }
    }
    return 0;
}

}  // namespace

std::size_t FileNameStart(const std::string& path)
{
    static const SeparatorSet separators(platform::kPathSeparators);
    return AfterLastSeparator(path, separators);
}

std::string NextTraceFilePath(const std::string& path)
{
    // The path is opened as it stands, so every separator the system takes
    // ends a folder here.
    static const SeparatorSet separators(platform::kOpenPathSeparators);
    const std::size_t nameStart = AfterLastSeparator(path, separators);
    const std::size_t underscore = path.rfind('_');
    if (underscore == std::string::npos || underscore < nameStart) return path;
    const std::size_t dot = path.rfind('.');
    const std::size_t numberEnd =
        (dot == std::string::npos || dot < underscore) ? path.size() : dot;
    const std::string_view number =
        std::string_view(path).substr(underscore + 1, numberEnd - underscore - 1);
    return path.substr(0, underscore + 1) + FormatHex(ParseHex(number) + 1u) + ".txt";
}

}  // namespace prelta
