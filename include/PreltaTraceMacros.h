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
// For narrow, UTF-16 and wide file names alike.
#if __cplusplus >= 201402L
template <typename Char>
constexpr const Char* SourceFileName(const Char* path)
{
    const Char* name = path;
    for (const Char* c = path; *c != Char(0); ++c) {
        if (*c == Char('/') || *c == Char('\\')) name = c + 1;
    }
    return name;
}
#else
// C++11 allows a constexpr function one return statement only.
template <typename Char>
constexpr const Char* SourceFileNameAfter(const Char* c, const Char* name)
{
    return *c == Char(0)
               ? name
               : SourceFileNameAfter(c + 1, *c == Char('/') || *c == Char('\\') ? c + 1 : name);
}
template <typename Char>
constexpr const Char* SourceFileName(const Char* path)
{
    return SourceFileNameAfter(path, path);
}
#endif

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

// The same for a tag and text in UTF-16 (u"..." or std::u16string), for one
// declared UTF-8 (through TraceoutUtf8), and on Windows for wide strings
// (L"..." or std::wstring); C++17.
#if __cplusplus >= 201703L
#  define PRELTA_TRACE_ENTRY_(level, tag, text, call, sourceFile)                                \
    do {                                                                                         \
      constexpr auto preltaSourceFile_ = prelta::macros::SourceFileName(sourceFile);             \
      CPreltaTrace* const preltaTraceObject_ = CPreltaTrace::instance(std::string());            \
      const int preltaTraceLevel_ = (level);                                                     \
      if (preltaTraceLevel_ != 0 && preltaTraceLevel_ <= preltaTraceObject_->GetTraceLevel()) {  \
        preltaTraceObject_->call(preltaTraceLevel_, (tag), preltaSourceFile_, __LINE__, (text)); \
      }                                                                                          \
    } while (0)

#  define PRELTA_TRACE_U16(level, tag, text) \
    PRELTA_TRACE_ENTRY_(level, tag, text, Traceout, u"" __FILE__)
#  define PRELTA_CRIT_U16(tag, text) PRELTA_TRACE_U16(1, tag, text)
#  define PRELTA_ERRO_U16(tag, text) PRELTA_TRACE_U16(2, tag, text)
#  define PRELTA_WARN_U16(tag, text) PRELTA_TRACE_U16(3, tag, text)
#  define PRELTA_INFO_U16(tag, text) PRELTA_TRACE_U16(4, tag, text)

#  define PRELTA_TRACE_UTF8(level, tag, text) \
    PRELTA_TRACE_ENTRY_(level, tag, text, TraceoutUtf8, __FILE__)
#  define PRELTA_CRIT_UTF8(tag, text) PRELTA_TRACE_UTF8(1, tag, text)
#  define PRELTA_ERRO_UTF8(tag, text) PRELTA_TRACE_UTF8(2, tag, text)
#  define PRELTA_WARN_UTF8(tag, text) PRELTA_TRACE_UTF8(3, tag, text)
#  define PRELTA_INFO_UTF8(tag, text) PRELTA_TRACE_UTF8(4, tag, text)

#  if defined(_WIN32)
#    define PRELTA_TRACE_W(level, tag, text) \
      PRELTA_TRACE_ENTRY_(level, tag, text, Traceout, L"" __FILE__)
#    define PRELTA_CRIT_W(tag, text) PRELTA_TRACE_W(1, tag, text)
#    define PRELTA_ERRO_W(tag, text) PRELTA_TRACE_W(2, tag, text)
#    define PRELTA_WARN_W(tag, text) PRELTA_TRACE_W(3, tag, text)
#    define PRELTA_INFO_W(tag, text) PRELTA_TRACE_W(4, tag, text)
#  endif
#endif
