/* A trace host in C: it sees only PreltaTraceC.h. */
#include "CancelledHost.h"

#include "PreltaTraceC.h"

void c_host_trace_a_record(void)
{
    prelta_traceout(1, "CHOST", "cancelled.c", __LINE__, "from the C host");
}

void c_host_start(void)
{
    prelta_instance("cancelled C host");
}
