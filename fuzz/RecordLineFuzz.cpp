// Fuzzes the record line: level, tag, source file, line number, text and the
// line end ("\n" as on Linux or "\r\n" as on Windows) come from the input,
// the time is one of a few fixed instants, and the line, built as the record
// path builds it (a draft, then its stamp), must equal the one assembled here
// field by field. Short records are built in the draft, long ones in the
// shared buffer; one CRecordLine serves every input, as one trace object's
// does, so reuse of its buffer is exercised too.
//
// The same record in UTF-8 mode (TraceEncoding=UTF-8) must give well-formed
// UTF-8, as judged by tests/Utf8Check.h, and the very same line whenever the
// tag, source file and text are well-formed already: drafted when they are
// ASCII, built in the shared buffer through the encoder when not. The repair
// of the text alone must leave well-formed text as it is and change nothing
// when made again.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "Utf8Check.h"
#include "record/RecordLine.h"
#include "text/Utf8Text.h"

namespace {

struct Instant {
    std::time_t time;
    const char* stamp;  // in UTC
};

const Instant kInstants[] = {
    {1214903107, "[2008-07-01 09:05:07]"},
    {0, "[1970-01-01 00:00:00]"},
    {951782400, "[2000-02-29 00:00:00]"},
    {4102444799, "[2099-12-31 23:59:59]"},
};

std::string LevelName(int level)
{
    switch (level) {
        case 1:
            return "CRIT";
        case 2:
            return "ERRO";
        case 3:
            return "WARN";
        case 4:
            return "INFO";
        default:
            return std::to_string(level);
    }
}

std::string BaseName(const std::string& path)
{
    const std::size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// text with each "\n" written as lineEnd.
std::string WithLineEnds(const std::string& text, const std::string& lineEnd)
{
    std::string written;
    for (const char c : text) written += c == '\n' ? lineEnd : std::string(1, c);
    return written;
}

// Mostly the levels a host uses, sometimes any int.
int ConsumeLevel(FuzzedDataProvider& input)
{
    const std::uint8_t pick = input.ConsumeIntegral<std::uint8_t>();
    return pick < 192 ? static_cast<int>(pick % 7) - 1 : input.ConsumeIntegral<int>();
}

[[noreturn]] void Fail(const char* what, const std::string& got, const std::string& want)
{
    std::fprintf(stderr, "%s\n  got  \"%s\"\n  want \"%s\"\n", what, got.c_str(), want.c_str());
    std::abort();
}

prelta::CRecordLine& Utf8RecordLine()
{
    static prelta::CRecordLine record;
    static const bool once = (record.UseUtf8(), true);
    (void)once;
    return record;
}

void CheckRepair(const std::string& text)
{
    std::string repaired;
    prelta::AppendRepairedUtf8(text, repaired);
    if (!IsWellFormedUtf8(repaired)) Fail("repair is not well-formed", repaired, "");
    const bool valid = IsWellFormedUtf8(text);
    if (valid != (prelta::ValidUtf8Length(text) == text.size())) {
        Fail("valid length disagrees", text, valid ? "valid" : "not valid");
    }
    if (valid && repaired != text) Fail("valid text changed", repaired, text);
    std::string again;
    prelta::AppendRepairedUtf8(repaired, again);
    if (again != repaired) Fail("second repair changed the text", again, repaired);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("TZ", "UTC", 1);
    tzset();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static prelta::CRecordLine record;
    FuzzedDataProvider input(data, size);
    const Instant& when = input.PickValueInArray(kInstants);
    const int level = ConsumeLevel(input);
    const int line = input.ConsumeIntegral<int>();
    const std::string tag = input.ConsumeRandomLengthString();
    const std::string sourceFile = input.ConsumeRandomLengthString();
    const std::string lineEnd = input.ConsumeBool() ? "\r\n" : "\n";
    const std::string text = input.ConsumeRemainingBytesAsString();

    const std::string want = std::string(when.stamp) + " " + LevelName(level) + " " +
                             WithLineEnds(tag, lineEnd) + " " +
                             WithLineEnds(BaseName(sourceFile), lineEnd) + "(line " +
                             std::to_string(line) + "):  " + WithLineEnds(text, lineEnd) + lineEnd;
    const prelta::RecordFields fields{level, tag, sourceFile, line, text};
    prelta::CRecordDraft draft(fields, lineEnd);
    const std::string got(record.Stamp(draft, when.time));
    record.Trim();
    if (got != want) Fail("record line differs", got, want);

    prelta::CRecordLine& utf8Record = Utf8RecordLine();
    prelta::CRecordDraft utf8Draft(fields, lineEnd, true);
    const std::string utf8(utf8Record.Stamp(utf8Draft, when.time));
    utf8Record.Trim();
    if (!IsWellFormedUtf8(utf8)) Fail("UTF-8 line is not well-formed", utf8, "");
    if (IsWellFormedUtf8(tag) && IsWellFormedUtf8(sourceFile) && IsWellFormedUtf8(text) &&
        utf8 != want) {
        Fail("UTF-8 line of well-formed pieces differs", utf8, want);
    }
    CheckRepair(text);
    return 0;
}
