#ifndef PRELTATRACE_C_H
#define PRELTATRACE_C_H

/* The trace library's C interface, for hosts of any compiler or language
 * (C, C++ built with another compiler than the library, C#, Python, Rust).
 * It reaches the same process-wide trace object as the C++ class
 * CPreltaTrace, and records from both land in one file, in lock order.
 *
 * Each function does what its CPreltaTrace member does. All but
 * prelta_destroy reach the object through CPreltaTrace::instance, so they
 * create it when there is none. A null pointer where a string is expected
 * counts as an empty string. Nothing is reported to the host, no function
 * lets a C++ exception out, and nothing is allocated that the host frees. A
 * thread cancelled inside a call (pthread_cancel) unwinds on through.
 *
 * Levels: 1 CRIT, 2 ERRO, 3 WARN, 4 INFO; a record is written when its level
 * is not 0 and not above the configured level.
 *
 * Every function is __cdecl on Windows (PRELTATRACE_CDECL), written out, so
 * that a project built with another default (/Gz) and hosts in other
 * languages call it right. */

#include <stddef.h>
#if !defined(_WIN32) && !defined(__cplusplus)
#  include <stdint.h>
#endif

#include "PreltaTraceExport.h"

/* A code unit of UTF-16 text: wchar_t on Windows (a C# string marshalled
 * with CharSet.Unicode, a Win32 wide string), char16_t elsewhere (in C,
 * uint_least16_t, which C11's char16_t is). */
#if defined(_WIN32)
typedef wchar_t prelta_char16;
#elif defined(__cplusplus)
typedef char16_t prelta_char16;
#else
typedef uint_least16_t prelta_char16;
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* CPreltaTrace::instance: creates and starts the trace object on the first
 * call; later calls do nothing. */
PRELTATRACE_API void PRELTATRACE_CDECL prelta_instance(const char* name);

/* CPreltaTrace::destroy: closes the trace file and deletes the object, when
 * no other call is running. */
PRELTATRACE_API void PRELTATRACE_CDECL prelta_destroy(void);

/* CPreltaTrace::Traceout with NUL-terminated strings. */
PRELTATRACE_API void PRELTATRACE_CDECL prelta_traceout(int level, const char* tag,
                                                       const char* source_file, int line,
                                                       const char* text);

/* CPreltaTrace::Traceout with pointer-and-length strings, which may hold NUL
 * bytes. A null pointer is an empty string whatever its length. */
PRELTATRACE_API void PRELTATRACE_CDECL prelta_traceout_n(int level, const char* tag,
                                                         size_t tag_length, const char* source_file,
                                                         size_t source_file_length, int line,
                                                         const char* text, size_t text_length);

PRELTATRACE_API int PRELTATRACE_CDECL prelta_get_trace_level(void);
PRELTATRACE_API void PRELTATRACE_CDECL prelta_set_trace_level(int level);

/* Returns the length in bytes of the current trace file's path. When size is
 * above 0, copies at most size - 1 bytes of it and a NUL into buffer, as
 * snprintf does: a result of size or more means the buffer was too short.
 * A null buffer needs size 0. */
PRELTATRACE_API size_t PRELTATRACE_CDECL prelta_get_out_file_path(char* buffer, size_t size);

PRELTATRACE_API void PRELTATRACE_CDECL prelta_set_out_file_path(const char* path);

/* Text in UTF-16, and text declared UTF-8, which is never read through the
 * ANSI code page. Each record is written in one encoding: with
 * TraceEncoding=UTF-8, and on Linux, the UTF-8 of its text, each ill-formed
 * sequence or unpaired surrogate as U+FFFD; otherwise, on Windows, the ANSI
 * code page, with "?" for each character it cannot spell (no look-alikes).
 * The _n forms take lengths in code units (UTF-16) or bytes (UTF-8). */
PRELTATRACE_API void PRELTATRACE_CDECL prelta_traceout_utf16(int level, const prelta_char16* tag,
                                                             const prelta_char16* source_file,
                                                             int line, const prelta_char16* text);
PRELTATRACE_API void PRELTATRACE_CDECL prelta_traceout_utf16_n(
    int level, const prelta_char16* tag, size_t tag_length, const prelta_char16* source_file,
    size_t source_file_length, int line, const prelta_char16* text, size_t text_length);
PRELTATRACE_API void PRELTATRACE_CDECL prelta_traceout_utf8(int level, const char* tag,
                                                            const char* source_file, int line,
                                                            const char* text);
PRELTATRACE_API void PRELTATRACE_CDECL prelta_traceout_utf8_n(int level, const char* tag,
                                                              size_t tag_length,
                                                              const char* source_file,
                                                              size_t source_file_length, int line,
                                                              const char* text, size_t text_length);

/* The trace file's path in UTF-16, as prelta_get_out_file_path gives it in
 * bytes: the length in code units is returned, and at most size - 1 units
 * and a NUL are copied. On Windows the path may hold characters that the
 * ANSI code page cannot spell; prelta_get_out_file_path gives those as "?".
 * On Linux the path's bytes are read as UTF-8. */
PRELTATRACE_API size_t PRELTATRACE_CDECL prelta_get_out_file_path_utf16(prelta_char16* buffer,
                                                                        size_t size);
/* prelta_set_out_file_path with a path in UTF-16 (on Linux, opened as its
 * UTF-8). */
PRELTATRACE_API void PRELTATRACE_CDECL prelta_set_out_file_path_utf16(const prelta_char16* path);

#ifdef __cplusplus
}
#endif

/* Tracing macros with the calling source file and line:
 *
 *     PRELTA_C_WARN("CORE", "queue empty");
 *
 * The level is evaluated once; the tag and text only when the record passes
 * the trace level. For a record the level drops, the macro calls
 * prelta_get_trace_level() and nothing else. Each macro is one statement.
 *
 * The source file is passed without its folders, so that records never show
 * the build machine's folders: as the compiler names it (__FILE_NAME__: GCC 12
 * and later, clang), otherwise cut from __FILE__ after its last '/' or '\\',
 * whichever separator the compiler wrote. */
#if defined(__FILE_NAME__)
#  define PRELTA_C_SOURCE_FILE_ __FILE_NAME__
#else
#  if defined(_MSC_VER) && !defined(__cplusplus)
#    define PRELTA_C_INLINE_ static __inline
#  else
#    define PRELTA_C_INLINE_ static inline
#  endif
PRELTA_C_INLINE_ const char* prelta_c_base_name_(const char* path)
{
  const char* name = path;
  for (; *path != '\0'; ++path) {
    if (*path == '/' || *path == '\\') name = path + 1;
  }
  return name;
}
#  define PRELTA_C_SOURCE_FILE_ prelta_c_base_name_(__FILE__)
#endif

#define PRELTA_C_TRACE(level, tag, text)                                                  \
  do {                                                                                    \
    const int preltaTraceLevel_ = (level);                                                \
    if (preltaTraceLevel_ != 0 && preltaTraceLevel_ <= prelta_get_trace_level()) {        \
      prelta_traceout(preltaTraceLevel_, (tag), PRELTA_C_SOURCE_FILE_, __LINE__, (text)); \
    }                                                                                     \
  } while (0)

#define PRELTA_C_CRIT(tag, text) PRELTA_C_TRACE(1, tag, text)
#define PRELTA_C_ERRO(tag, text) PRELTA_C_TRACE(2, tag, text)
#define PRELTA_C_WARN(tag, text) PRELTA_C_TRACE(3, tag, text)
#define PRELTA_C_INFO(tag, text) PRELTA_C_TRACE(4, tag, text)

/* The same for a tag and text in UTF-8, through prelta_traceout_utf8. */
#define PRELTA_C_TRACE_UTF8(level, tag, text)                                                  \
  do {                                                                                         \
    const int preltaTraceLevel_ = (level);                                                     \
    if (preltaTraceLevel_ != 0 && preltaTraceLevel_ <= prelta_get_trace_level()) {             \
      prelta_traceout_utf8(preltaTraceLevel_, (tag), PRELTA_C_SOURCE_FILE_, __LINE__, (text)); \
    }                                                                                          \
  } while (0)

#define PRELTA_C_CRIT_UTF8(tag, text) PRELTA_C_TRACE_UTF8(1, tag, text)
#define PRELTA_C_ERRO_UTF8(tag, text) PRELTA_C_TRACE_UTF8(2, tag, text)
#define PRELTA_C_WARN_UTF8(tag, text) PRELTA_C_TRACE_UTF8(3, tag, text)
#define PRELTA_C_INFO_UTF8(tag, text) PRELTA_C_TRACE_UTF8(4, tag, text)

#endif
