#pragma once

// Tracing macros for hosts, included by PreltaTrace.h. Each writes one record
// with the calling source file and line:
//
//     PRELTA_WARN("CORE", "queue empty");
//     PRELTA_INFO("NET", "sent " + std::to_string(bytes) + " bytes");
//
// The text expression is evaluated only when the record passes the trace
// level, so a dropped record costs no string building. The level and the tag
// are evaluated once each; the tag only when the record passes. Each macro is
// one statement and fits wherever a statement does (also an unbraced if).
//
// Each record carries the source file's name without its folders, cut at the
// last "/" or "\" by the compiler, whatever path it writes into __FILE__, so
// that records never show the build machine's folders and cost no more than
// with __FILE__ itself.
//
// The macros reach the trace object through CPreltaTrace::instance, so the
// host still makes the first instance call before other threads trace, and
// traces nothing after CPreltaTrace::destroy: a macro called then would start
// a new trace object and empty the trace file again.

namespace prelta {
namespace macros {

// The part of path after its last "/" or "\"; all of it when it has none.
constexpr const char* SourceFileName(const char* path)
{
    const char* name = path;
    for (const char* c = path; *c != '\0'; ++c) {
        if (*c == '/' || *c == '\\') name = c + 1;
    }
    return name;
}

}  // namespace macros
}  // namespace prelta

#define PRELTA_TRACE(level, tag, text)                                                             \
  do {                                                                                             \
    constexpr const char* preltaSourceFile_ = prelta::macros::SourceFileName(__FILE__);            \
    CPreltaTrace* const preltaTraceObject_ = CPreltaTrace::instance(std::string());                \
    const int preltaTraceLevel_ = (level);                                                         \
    if (preltaTraceLevel_ != 0 && preltaTraceLevel_ <= preltaTraceObject_->GetTraceLevel()) {      \
      preltaTraceObject_->Traceout(preltaTraceLevel_, (tag), preltaSourceFile_, __LINE__, (text)); \
    }                                                                                              \
  } while (0)

#define PRELTA_CRIT(tag, text) PRELTA_TRACE(1, tag, text)
#define PRELTA_ERRO(tag, text) PRELTA_TRACE(2, tag, text)
#define PRELTA_WARN(tag, text) PRELTA_TRACE(3, tag, text)
#define PRELTA_INFO(tag, text) PRELTA_TRACE(4, tag, text)
