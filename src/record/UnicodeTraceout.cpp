// The entries for text in UTF-16 and for text declared UTF-8: each piece is
// made the file's text before the record goes the way of every other.
#include "PreltaTrace.h"
#include "object/NoThrow.h"
#include "object/TraceLock.h"
#include "platform/Platform.h"
#include "record/FileText.h"
#include "record/RecordLine.h"

namespace {

prelta::Utf16View AsUtf16View(std::u16string_view text)
{
    return prelta::Utf16View(reinterpret_cast<const prelta::Utf16Unit*>(text.data()), text.size());
}

// Read before the lock: start-up sets the mode before the object is published.
bool UsesUtf8(const std::unique_ptr<prelta::CRecordLine>& recordLine)
{
    return recordLine != nullptr && recordLine->UsesUtf8();
}

}  // namespace

// A record whose pieces cannot be made (memory ran out) is dropped, as a line
// that cannot be built is.
void CPreltaTrace::Traceout(int level, std::u16string_view tag, std::u16string_view sourceFile,
                            int line, std::u16string_view text)
{
    if (DropsUnlocked(level)) return;
    prelta::RunsWithoutThrowing([&] {
        const prelta::CFileText fileText(AsUtf16View(tag), AsUtf16View(sourceFile),
                                         AsUtf16View(text), UsesUtf8(_recordLine));
        WriteRecord(fileText.Fields(level, line));
    });
}

void CPreltaTrace::TraceoutUtf8(int level, std::string_view tag, std::string_view sourceFile,
                                int line, std::string_view text)
{
    if (DropsUnlocked(level)) return;
    prelta::RunsWithoutThrowing([&] {
        const prelta::CFileText fileText(tag, sourceFile, text, UsesUtf8(_recordLine));
        WriteRecord(fileText.Fields(level, line));
    });
}

std::u16string CPreltaTrace::GetOutFilePathUtf16()
{
    std::string path;
    {
        CTraceLock lock(_fileLock);
        if (!lock.Holds()) return std::u16string();
        path = _outFilePath;
    }
    const prelta::Utf16String utf16 = prelta::platform::Utf16OfPath(path);
    return std::u16string(utf16.begin(), utf16.end());
}

void CPreltaTrace::SetOutFilePath(std::u16string_view path)
{
    prelta::RunsWithoutThrowing(
        [&] { SetOutFilePath(prelta::platform::PathOfUtf16(AsUtf16View(path))); });
}
