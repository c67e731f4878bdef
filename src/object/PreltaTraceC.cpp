// The C interface: each function hands its call to the CPreltaTrace member of
// the same name. A C host cannot catch, so no exception crosses into it: a
// call that throws (an allocation that fails) does nothing or gives a neutral
// result. A cancelled thread unwinds on through into the host's frames.
#include "PreltaTraceC.h"

#include <cstring>
#include <string>

#include "PreltaTrace.h"
#include "object/NoThrow.h"

namespace {

std::string FromC(const char* text)
{
    return text != nullptr ? std::string(text) : std::string();
}

std::string FromC(const char* bytes, size_t length)
{
    return bytes != nullptr ? std::string(bytes, length) : std::string();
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

}  // namespace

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
    prelta::RunsWithoutThrowing(
        [&] { TraceObject()->Traceout(level, FromC(tag), FromC(source_file), line, FromC(text)); });
}

void PRELTATRACE_CDECL prelta_traceout_n(int level, const char* tag, size_t tag_length,
                                         const char* source_file, size_t source_file_length,
                                         int line, const char* text, size_t text_length)
{
    prelta::RunsWithoutThrowing([&] {
        TraceObject()->Traceout(level, FromC(tag, tag_length),
                                FromC(source_file, source_file_length), line,
                                FromC(text, text_length));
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

}  // extern "C"
