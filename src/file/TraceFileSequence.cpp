#include "file/TraceFileSequence.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <string_view>
#include <vector>

#include "file/TraceFile.h"
#include "file/TraceFileName.h"
#include "platform/Platform.h"
#include "text/NumberText.h"

namespace prelta {

namespace {

// A name split as the switch reads it: folder/stem_<number>[.extension].
struct SequenceName {
    std::string folder;         // up to and including the last separator
    std::string firstName;      // the file name as given
    std::string stem;           // the file name up to and including its last "_"
    std::uint32_t firstNumber;  // the given name's number, as the switch reads it
};

// False for a file name without "_": the switch keeps such a name.
bool SplitSequenceName(const std::string& path, SequenceName& name)
{
    const std::size_t lastSeparator = path.find_last_of(platform::kOpenPathSeparators);
    const std::size_t nameStart = lastSeparator == std::string::npos ? 0 : lastSeparator + 1;
    const std::size_t underscore = path.rfind('_');
    if (underscore == std::string::npos || underscore < nameStart) return false;
    const std::size_t dot = path.rfind('.');
    const std::size_t numberEnd =
        (dot == std::string::npos || dot < underscore) ? path.size() : dot;
    name.folder = path.substr(0, nameStart);
    name.firstName = path.substr(nameStart);
    name.stem = path.substr(nameStart, underscore + 1 - nameStart);
    name.firstNumber =
        ParseHex(std::string_view(path).substr(underscore + 1, numberEnd - underscore - 1));
    return true;
}

bool IsUpperHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// Whether fileName is one the switch makes from the stem: the stem, a number
// in upper-case hexadecimal without leading zeros, ".txt"; or the given name.
bool NumberOf(const SequenceName& sequence, const std::string& fileName, std::uint32_t& number)
{
    if (fileName == sequence.firstName) {
        number = sequence.firstNumber;
        return true;
    }
    static constexpr std::string_view kExtension = ".txt";
    const std::string_view name(fileName);
    if (name.size() <= sequence.stem.size() + kExtension.size() ||
        name.compare(0, sequence.stem.size(), sequence.stem) != 0 ||
        name.compare(name.size() - kExtension.size(), kExtension.size(), kExtension) != 0) {
        return false;
    }
    const std::string_view digits =
        name.substr(sequence.stem.size(), name.size() - sequence.stem.size() - kExtension.size());
    if (digits.size() > 8 || (digits.size() > 1 && digits[0] == '0') ||
        !std::all_of(digits.begin(), digits.end(), IsUpperHexDigit)) {
        return false;
    }
    number = ParseHex(digits);
    return true;
}

struct PresentFile {
    std::uint32_t number;
    std::string name;
};

// The files of the sequence in its folder, the highest number first; none
// when the folder cannot be read.
std::vector<PresentFile> PresentFiles(const SequenceName& sequence)
{
    std::vector<std::string> names;
    platform::ListFolder(sequence.folder, names);
    std::vector<PresentFile> present;
    for (std::string& name : names) {
        std::uint32_t number = 0;
        if (NumberOf(sequence, name, number)) present.push_back({number, std::move(name)});
    }
    std::sort(present.begin(), present.end(),
              [](const PresentFile& a, const PresentFile& b) { return a.number > b.number; });
    return present;
}

// Creates the first name from candidate on that nothing has taken; candidate
// then names the file made, or the one whose making failed. A name that is
// its own successor is never taken twice: the file is silenced instead.
void CreateFirstFree(std::string& candidate, CTraceFile& file)
{
    while (!file.OpenNew(candidate)) {
        std::string next = NextTraceFilePath(candidate);
        if (next == candidate) {
            file.Silence();
            return;
        }
        candidate.swap(next);
    }
}

}  // namespace

CTraceFileSequence::CTraceFileSequence(int maxFiles, RemoveFunction remove)
    : _maxFiles(static_cast<std::size_t>(std::max(maxFiles, 0))),
      _remove(remove != nullptr ? remove : platform::RemoveFile)
{
}

void CTraceFileSequence::OpenNext(std::string& path, CTraceFile& file)
{
    _madeLast = false;
    try {
        SequenceName sequence;
        if (!SplitSequenceName(path, sequence)) {
            file.OpenToAppend(path);
            NoteMade(path, file);
            return;
        }
        std::vector<PresentFile> present = PresentFiles(sequence);
        std::string opened = present.empty() ? path
                                             : sequence.folder + sequence.stem +
                                                   FormatHex(present.front().number + 1u) + ".txt";
        CreateFirstFree(opened, file);
        path.swap(opened);
        NoteMade(path, file);
        if (_maxFiles == 0 || !file.IsOpen()) return;
        // The new file is above every file present: it and the next highest
        // are the newest, and every file further down goes.
        std::size_t kept = 1;
        for (const PresentFile& older : present) {
            if (kept < _maxFiles) {
                ++kept;
            } else {
                _remove(sequence.folder + older.name);
            }
        }
    } catch (const std::bad_alloc&) {
        if (!file.IsOpen()) file.Silence();
    }
}

void CTraceFileSequence::NoteMade(const std::string& path, const CTraceFile& file)
{
    if (!file.IsOpen()) return;
    _lastMade = path;
    _madeLast = true;
}

}  // namespace prelta
