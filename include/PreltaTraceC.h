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
 * is not 0 and not above the configured level. */

#include <stddef.h>

#include "PreltaTraceExport.h"

#ifdef __cplusplus
extern "C" {
#endif

/* CPreltaTrace::instance: creates and starts the trace object on the first
 * call; later calls do nothing. */
PRELTATRACE_API void prelta_instance(const char* name);

/* CPreltaTrace::destroy: closes the trace file and deletes the object, when
 * no other call is running. */
PRELTATRACE_API void prelta_destroy(void);

/* CPreltaTrace::Traceout with NUL-terminated strings. */
PRELTATRACE_API void prelta_traceout(int level, const char* tag, const char* source_file, int line,
                                     const char* text);

/* CPreltaTrace::Traceout with pointer-and-length strings, which may hold NUL
 * bytes. A null pointer is an empty string whatever its length. */
PRELTATRACE_API void prelta_traceout_n(int level, const char* tag, size_t tag_length,
                                       const char* source_file, size_t source_file_length, int line,
                                       const char* text, size_t text_length);

PRELTATRACE_API int prelta_get_trace_level(void);
PRELTATRACE_API void prelta_set_trace_level(int level);

/* Returns the length in bytes of the current trace file's path. When size is
 * above 0, copies at most size - 1 bytes of it and a NUL into buffer, as
 * snprintf does: a result of size or more means the buffer was too short.
 * A null buffer needs size 0. */
PRELTATRACE_API size_t prelta_get_out_file_path(char* buffer, size_t size);

PRELTATRACE_API void prelta_set_out_file_path(const char* path);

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
 * The source file is passed without its folders where the compiler names it
 * so (__FILE_NAME__: GCC 12 and later, clang), so that records never show the
 * build machine's folders; the library cuts what is left at its separators. */
#if defined(__FILE_NAME__)
#  define PRELTA_C_SOURCE_FILE_ __FILE_NAME__
#else
#  define PRELTA_C_SOURCE_FILE_ __FILE__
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

#endif
