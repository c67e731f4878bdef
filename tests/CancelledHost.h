#ifndef PRELTATRACE_TESTS_CANCELLED_HOST_H
#define PRELTATRACE_TESTS_CANCELLED_HOST_H

/* Calls of a host written in C (CancelledHost.c, compiled as C99) that the
 * tests cancel while they are inside the library. */

#ifdef __cplusplus
extern "C" {
#endif

/* Traces one record at level 1 through prelta_traceout. */
void c_host_trace_a_record(void);

/* Starts the trace object through prelta_instance. */
void c_host_start(void);

#ifdef __cplusplus
}
#endif

#endif
