/* The C macros as a compiler without __FILE_NAME__ sees them (GCC before 12,
 * MSVC's C compiler): they cut __FILE__ themselves, at '/' and '\', because
 * the Windows library cuts only at '\' and a compiler may write either. */
#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wbuiltin-macro-redefined"
#endif
#undef __FILE_NAME__

#include "CHost.h"
#include "PreltaTraceC.h"

void c_host_trace_without_file_name(int lines[2])
{
    prelta_instance("c host");
    lines[0] = __LINE__ + 1;
    PRELTA_C_WARN("NOFN", "host bytes");
    lines[1] = __LINE__ + 1;
    PRELTA_C_WARN_UTF8("NOFN", "utf-8");
}
