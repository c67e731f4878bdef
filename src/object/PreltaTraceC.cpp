// The C interface: each function hands its call to the CPreltaTrace member of
// the same name. A C host cannot catch, so no exception crosses into it: a
// call that throws (an allocation that fails) does nothing or gives a neutral
// result. A cancelled thread unwinds on through into the host's frames.
#include "PreltaTraceC.h"

#include <cstring>
#include <string>
#include <string_view>

#include "PreltaTrace.h"
#include "object/NoThrow.h"
#include "record/RecordLine.h"

namespace {

std::string FromC(const char* text)
{
    return text != nullptr ? std::string(text) : std::string();
}

std::u16string_view FromC16(const prelta_char16* text, size_t length)
{
    if (text == nullptr) return std::u16string_view();
    return std::u16string_view(reinterpret_cast<const char16_t*>(text), length);
}

std::u16string_view FromC16(const prelta_char16* text)
{
    size_t length = 0;
    if (text != nullptr) {
        while (text[length] != 0) ++length;
    }
    return FromC16(text, length);
}

// A null pointer is the empty string, and its view still points somewhere:
// the record path copies each piece with memcpy, which may not be handed a
// null pointer even for no bytes.
std::string_view FromC8(const char* text, size_t length)
{
    return text != nullptr ? std::string_view(text, length) : std::string_view("", 0);
}

std::string_view FromC8(const char* text)
{
    return text != nullptr ? std::string_view(text) : std::string_view("", 0);
}

// As the C++ macros do: create the object when there is none.
CPreltaTrace* TraceObject()
{
    return CPreltaTrace::instance(std::string());
}

// snprintf's rule: at most size - 1 bytes and a NUL, nothing when size is 0.
void CopyTruncated(const std::string& from, char* buffer, size_t size)
{
    if (buffer == nullptr || size == 0) return;
    const size_t copied = from.size() < size ? from.size() : size - 1;
    std::memcpy(buffer, from.data(), copied);
    buffer[copied] = '\0';
}

// The same for UTF-16 units.
void CopyTruncated(const std::u16string& from, prelta_char16* buffer, size_t size)
{
    if (buffer == nullptr || size == 0) return;
    const size_t copied = from.size() < size ? from.size() : size - 1;
    for (size_t i = 0; i < copied; ++i) buffer[i] = static_cast<prelta_char16>(from[i]);
    buffer[copied] = 0;
}

}  // namespace

// The C strings go to the record path as they are: copied into std::string
// for the class's Traceout, a text or a source file longer than a short
// string holds inline would cost an allocation each. The filter comes first,
// so that a dropped record does not even measure its strings.
struct CPreltaTraceCInterface {
    // The object, when the filter lets a record of level through.
    static CPreltaTrace* Passing(int level)
    {
        CPreltaTrace* const trace = TraceObject();
        return trace->DropsUnlocked(level) ? nullptr : trace;
    }
    static void Write(CPreltaTrace& trace, const prelta::RecordFields& record)
    {
        trace.WriteRecord(record);
    }
};

extern "C" {

void PRELTATRACE_CDECL prelta_instance(const char* name)
{
    prelta::RunsWithoutThrowing([&] { CPreltaTrace::instance(FromC(name)); });
}

void PRELTATRACE_CDECL prelta_destroy(void)
{
    prelta::RunsWithoutThrowing([] { CPreltaTrace::destroy(); });
}

void PRELTATRACE_CDECL prelta_traceout(int level, const char* tag, const char* source_file,
                                       int line, const char* text)
{
    prelta::RunsWithoutThrowing([&] {
        CPreltaTrace* const trace = CPreltaTraceCInterface::Passing(level);
        if (trace == nullptr) return;
        CPreltaTraceCInterface::Write(
            *trace, {level, FromC8(tag), FromC8(source_file), line, FromC8(text)});
    });
}

void PRELTATRACE_CDECL prelta_traceout_n(int level, const char* tag, size_t tag_length,
                                         const char* source_file, size_t source_file_length,
                                         int line, const char* text, size_t text_length)
{
    prelta::RunsWithoutThrowing([&] {
        CPreltaTrace* const trace = CPreltaTraceCInterface::Passing(level);
        if (trace == nullptr) return;
        CPreltaTraceCInterface::Write(
            *trace, {level, FromC8(tag, tag_length), FromC8(source_file, source_file_length), line,
                     FromC8(text, text_length)});
    });
}

int PRELTATRACE_CDECL prelta_get_trace_level(void)
{
    return prelta::ResultOrFallback(0, [] { return TraceObject()->GetTraceLevel(); });
}

void PRELTATRACE_CDECL prelta_set_trace_level(int level)
{
    prelta::RunsWithoutThrowing([=] { TraceObject()->SetTraceLevel(level); });
}

size_t PRELTATRACE_CDECL prelta_get_out_file_path(char* buffer, size_t size)
{
    CopyTruncated(std::string(), buffer, size);
    return prelta::ResultOrFallback(size_t{0}, [=] {
        const std::string path = TraceObject()->GetOutFilePath();
        CopyTruncated(path, buffer, size);
        return path.size();
    });
}

void PRELTATRACE_CDECL prelta_set_out_file_path(const char* path)
{
    prelta::RunsWithoutThrowing([&] { TraceObject()->SetOutFilePath(FromC(path)); });
}

void prelta_traceout_utf16(int level, const prelta_char16* tag, const prelta_char16* source_file,
                           int line, const prelta_char16* text)
{
    prelta::RunsWithoutThrowing([&] {
        TraceObject()->Traceout(level, FromC16(tag), FromC16(source_file), line, FromC16(text));
    });
}

void prelta_traceout_utf16_n(int level, const prelta_char16* tag, size_t tag_length,
                             const prelta_char16* source_file, size_t source_file_length, int line,
                             const prelta_char16* text, size_t text_length)
{
    prelta::RunsWithoutThrowing([&] {
        TraceObject()->Traceout(level, FromC16(tag, tag_length),
                                FromC16(source_file, source_file_length), line,
                                FromC16(text, text_length));
    });
}

void prelta_traceout_utf8(int level, const char* tag, const char* source_file, int line,
                          const char* text)
{
    prelta::RunsWithoutThrowing([&] {
        TraceObject()->TraceoutUtf8(level, FromC8(tag), FromC8(source_file), line, FromC8(text));
    });
}

void prelta_traceout_utf8_n(int level, const char* tag, size_t tag_length, const char* source_file,
                            size_t source_file_length, int line, const char* text,
                            size_t text_length)
{
    prelta::RunsWithoutThrowing([&] {
        TraceObject()->TraceoutUtf8(level, FromC8(tag, tag_length),
                                    FromC8(source_file, source_file_length), line,
                                    FromC8(text, text_length));
    });
}

size_t prelta_get_out_file_path_utf16(prelta_char16* buffer, size_t size)
{
    CopyTruncated(std::u16string(), buffer, size);
    return prelta::ResultOrFallback(size_t{0}, [=] {
        const std::u16string path = TraceObject()->GetOutFilePathUtf16();
        CopyTruncated(path, buffer, size);
        return path.size();
    });
}

void prelta_set_out_file_path_utf16(const prelta_char16* path)
{
    prelta::RunsWithoutThrowing([&] { TraceObject()->SetOutFilePath(FromC16(path)); });
}

}  // extern "C"
