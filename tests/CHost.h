#ifndef PRELTATRACE_TESTS_C_HOST_H
#define PRELTATRACE_TESTS_C_HOST_H

/* A host written in C (CHost.c, compiled as C99), driven by the C++ tests
 * that check what it wrote. */

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define C_HOST_MACRO_CALLS 6

struct CHostRun {
    const char* source_file;             /* __FILE__ of CHost.c */
    int level_after_start;               /* prelta_get_trace_level after prelta_instance */
    int macro_lines[C_HOST_MACRO_CALLS]; /* CRIT, ERRO, WARN, INFO, TRACE(-7),
                                            ERRO at level 2 */
    int evaluations_at_level_2;          /* tags and texts evaluated at level 2: the kept ERRO's
                                            two, the dropped WARN's none */
    size_t path_length_short;            /* prelta_get_out_file_path, 8-byte buffer */
    char path_short[8];
    size_t path_length; /* the same with a buffer of the right size */
    char path[1024];
    size_t path_length_null; /* with a null buffer and size 0 */
};

/* Starts the trace object with prelta_instance and traces through every
 * function of the C interface into the first file, then moves to
 * second_path with prelta_set_out_file_path, traces one record there, and
 * ends with prelta_destroy. */
void c_host_trace_every_function(struct CHostRun* run, const char* second_path);

/* Traces one record through PRELTA_C_WARN and one through PRELTA_C_WARN_UTF8
 * from a file compiled as if the compiler had no __FILE_NAME__
 * (CHostWithoutFileName.c), and says on which lines. */
void c_host_trace_without_file_name(int lines[2]);

/* Traces count records at level 1 through prelta_traceout, numbered from 0
 * by "record N" and line N. */
void c_host_trace_numbered(int count);

#ifdef __cplusplus
}
#endif

#endif
