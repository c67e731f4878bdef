#pragma once

#include <cstddef>
#include <string>

namespace prelta {

class CTraceFile;

// The trace files of a run that never empties one: each file it starts is a
// new file of the sequence that the switch makes from a name (trace_0.txt,
// trace_1.txt, ... trace_F.txt, trace_10.txt, ...), numbered above the highest
// present in the folder, so that an earlier run's files and those of other
// processes of the product are kept as they are. The file is created in one
// step that fails when the name exists, so that two processes that pick the
// same number at once each end up with a file of their own: the one that
// comes second takes the next number, without waiting.
//
// With a bound, each new file removes the lowest-numbered files of the
// sequence beyond the newest ones, whichever run or process wrote them, but
// never the file just started. One that cannot be removed (on Windows, one
// that a program holds open) is still there, and so tried again, at the next
// new file.
class CTraceFileSequence
{
public:
    // Removes the file at path; true when no file of that name is left.
    using RemoveFunction = bool (*)(const std::string& path);

    // maxFiles: the most files of a sequence kept on disk, 0 for no bound;
    // remove is the platform's by default.
    explicit CTraceFileSequence(int maxFiles, RemoveFunction remove = nullptr);

    // Opens into file, which is closed, a new file of path's sequence: path
    // itself when no file of the sequence is present, otherwise the first name
    // above the highest number present that no one has made meanwhile; path
    // then names it. A name without "_" is a sequence of one file, which is
    // opened to append. Leaves file silent when no file can be made, memory
    // included. Never throws.
    void OpenNext(std::string& path, CTraceFile& file);

    // Whether path names the file that the last OpenNext made, so that a
    // silent object goes on in it rather than in a new one.
    bool MadeLast(const std::string& path) const { return _madeLast && path == _lastMade; }

private:
    void NoteMade(const std::string& path, const CTraceFile& file);

    std::size_t _maxFiles;
    RemoveFunction _remove;
    bool _madeLast = false;
    std::string _lastMade;
};

}  // namespace prelta
