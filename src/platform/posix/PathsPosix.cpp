// Paths on POSIX systems: the separators, the executable's folder and the
// application-data folder.
#include <pwd.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/Platform.h"

namespace prelta::platform {

const char kPathSeparators[] = "/\\";
const char* const kOpenPathSeparators = kPathSeparators;
const std::string_view kLineEnd = "\n";
const char kPreferredSeparator = '/';

namespace {

// Sixteen bytes, compared with one byte each at once (GCC's and Clang's
// vectors: SSE2 on x86-64, NEON on ARM).
using Block = unsigned char __attribute__((vector_size(16)));

constexpr std::uint64_t kEveryByte = 0x0101010101010101ull;
constexpr std::uint64_t kLowSevenBits = kEveryByte * 0x7F;

// 0x80 in each byte of word that is byte, 0 in every other: exact, so the
// highest mark is the last such byte (a borrow of the shorter form can mark
// a byte above a real one).
std::uint64_t BytesEqual(std::uint64_t word, char byte)
{
    const std::uint64_t x = word ^ (kEveryByte * static_cast<unsigned char>(byte));
    return ~(((x & kLowSevenBits) + kLowSevenBits) | x | kLowSevenBits);
}

// Where, in the eight bytes whose marks these are, the last marked one ends.
// The marks of bytes loaded from memory are in memory order from the low
// byte up, as on every little-endian processor this builds for.
std::size_t AfterLastMark(std::uint64_t marks)
{
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "words are read little-endian");
    return static_cast<std::size_t>(63 - __builtin_clzll(marks)) / 8 + 1;
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

// From the end, both separators in one pass, sixteen bytes at a time, then
// eight, then one: most source paths are a few blocks long and have their
// name in the last one, so a record's name costs one compare of a block.
std::size_t AfterLastPathSeparator(const char* path, std::size_t size)
{
    std::size_t end = size;
    for (; end >= 16; end -= 16) {
        Block block;
        std::memcpy(&block, path + end - 16, 16);
        const auto marks = (block == '/') | (block == '\\');
        std::uint64_t low;
        std::uint64_t high;
        std::memcpy(&low, &marks, 8);
        std::memcpy(&high, reinterpret_cast<const char*>(&marks) + 8, 8);
        if (high != 0) return end - 8 + AfterLastMark(high);
        if (low != 0) return end - 16 + AfterLastMark(low);
    }
    if (end >= 8) {
        std::uint64_t word;
        std::memcpy(&word, path + end - 8, 8);
        const std::uint64_t marks = BytesEqual(word, '/') | BytesEqual(word, '\\');
        if (marks != 0) return end - 8 + AfterLastMark(marks);
        end -= 8;
    }
    while (end > 0 && !IsSeparator(path[end - 1])) --end;
    return end;
}

bool ExecutableFolder(std::string& folder)
{
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof path)
        return false;  // failed or truncated
    const std::string executable(path, static_cast<size_t>(length));
    folder = executable.substr(0, executable.rfind('/'));
    return true;
}

namespace {

bool IsAbsolute(const char* path)
{
    return path != nullptr && path[0] == '/';
}

// The home folder: $HOME when set, otherwise the password database's entry.
bool HomeFolder(std::string& folder)
{
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') {
        folder = home;
        return true;
    }
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr || found->pw_dir[0] == '\0') {
        return false;
    }
    folder = found->pw_dir;
    return true;
}

}  // namespace

// $XDG_DATA_HOME when it is absolute (relative values are ignored, as the XDG
// rules ask), otherwise ~/.local/share. POSIX paths have no such limit on
// their length as narrow Windows paths.
bool AppDataFolder(std::string& folder, std::size_t /*foldersBelow*/)
{
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (IsAbsolute(dataHome)) {
        folder = dataHome;
    } else if (HomeFolder(folder)) {
        folder += "/.local/share";
    } else {
        return false;
    }
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return true;
}

}  // namespace prelta::platform
