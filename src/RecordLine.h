#pragma once

#include <cstddef>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "Utf8Encoder.h"

namespace prelta {

// Builds the text of one record line:
//   [2008-07-01 09:05:07] WARN CORE worker(line 42):  queue empty\n
// in a buffer that is reused from record to record, so that steady-state
// tracing allocates nothing. The local-time text is made once per second.
//
// Every "\n" of the line, its end and any inside the tag, file name or text,
// is written as lineEnd: "\r\n" gives the bytes a text-mode stream writes on
// Windows.
//
// The tag, source file and text are the host's bytes, or after UseUtf8()
// their UTF-8 text (CUtf8Encoder), so that the whole line is valid UTF-8.
class CRecordLine
{
public:
    explicit CRecordLine(std::string_view lineEnd = "\n");

    void UseUtf8() { _utf8.emplace(); }

    const std::string& Format(std::time_t now, int level, const std::string& tag,
                              const std::string& sourceFile, int line, const std::string& text);

    // Drops an oversized buffer once its record is written, so that one huge
    // record does not keep its memory for the rest of the run.
    void Trim();

private:
    // Out of line, so that Trim, which every record calls, needs no frame.
    [[gnu::noinline]] void DropBuffer();
    inline void EncodePieces(std::string_view& tag, std::string_view& sourceFile,
                             std::string_view& text);
    std::size_t WrittenSize(std::string_view piece) const;
    inline char* PutText(char* out, std::string_view piece) const;

    std::string_view _lineEnd;
    bool _newlineIsLineEnd;  // so pieces are copied as they are
    std::string _buffer;
    std::time_t _stampSecond = -1;
    char _stamp[48] = {};
    std::size_t _stampLength = 0;
    std::optional<CUtf8Encoder> _utf8;
};

// "[%4d-%02d-%02d %02d:%02d:%02d]" of a broken-down time into out, whose
// length is returned. A year field not above 1900 counts from 1900.
std::size_t FormatTimestamp(const std::tm& time, char* out, std::size_t size);

}  // namespace prelta
