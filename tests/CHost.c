/* A trace host in C: it sees only PreltaTraceC.h. */
#include "CHost.h"

#include <stdio.h>
#include <string.h>

#include "PreltaTraceC.h"

/* Counts the calls of counted(), which passes its text through unchanged, so a macro argument that
   is evaluated leaves a trace here. */
static int evaluations;

static const char* counted(const char* text)
{
    ++evaluations;
    return text;
}

static void trace_through_macros(struct CHostRun* run)
{
    /* The macro call must stay on the very next line, or the recorded number no longer matches the
       record's. */
    run->macro_lines[0] = __LINE__ + 1;
    PRELTA_C_CRIT("CTAG", "crit text");
    run->macro_lines[1] = __LINE__ + 1;
    PRELTA_C_ERRO("CTAG", "erro text");
    run->macro_lines[2] = __LINE__ + 1;
    PRELTA_C_WARN("CTAG", "warn text");
    run->macro_lines[3] = __LINE__ + 1;
    PRELTA_C_INFO("CTAG", "info text");
    run->macro_lines[4] = __LINE__ + 1;
    PRELTA_C_TRACE(-7, "CTAG", "-7 text");
    PRELTA_C_TRACE(0, "CTAG", "level 0 is never written");

    prelta_set_trace_level(2);
    evaluations = 0;
    /* The unbraced if/else compiles as intended only while each macro expands to a single
       statement. */
    if (prelta_get_trace_level() == 2)
        PRELTA_C_WARN("CTAG", counted("dropped at level 2"));
    else
        PRELTA_C_CRIT("CTAG", "the level did not change");
    run->macro_lines[5] = __LINE__ + 1;
    PRELTA_C_ERRO(counted("CTAG"), counted("kept at level 2"));
    run->evaluations_at_level_2 = evaluations;
    /* trace_through_functions relies on this level: its level 4 record is kept and its level 5 one
       dropped. */
    prelta_set_trace_level(4);
}

static void trace_through_functions(void)
{
    /* Three bytes with no terminator, so this may only go to a call that takes a length. */
    static const char text_with_nul[] = {'a', '\0', 'b'};
    prelta_traceout(4, "FTAG", "src\\dir\\plain.c", 11, "plain text");
    prelta_traceout(3, NULL, NULL, 12, NULL);
    /* Length 4 cuts the tag to "NTAG"; 7 covers the whole file name. */
    prelta_traceout_n(2, "NTAG-cut", 4, "src\\n.c", 7, 13, text_with_nul, sizeof text_with_nul);
    /* Null pointers paired with nonzero lengths. */
    prelta_traceout_n(1, NULL, 5, NULL, 9, 14, NULL, 3);
    prelta_traceout(5, "FTAG", "five.c", 15, "dropped at level 4");
    /* __FILE__ whole: the library cuts it at its own separators. */
    prelta_traceout(3, "FULL", __FILE__, 16, "its full path");
}

static void read_path(struct CHostRun* run)
{
    run->path_length_short = prelta_get_out_file_path(run->path_short, sizeof run->path_short);
    /* One more for the terminator: a path of 40 characters asks for 41 bytes, capped at the
       array's size. */
    size_t size = run->path_length_short + 1;
    if (size > sizeof run->path) size = sizeof run->path;
    run->path_length = prelta_get_out_file_path(run->path, size);
    run->path_length_null = prelta_get_out_file_path(NULL, 0);
}

void c_host_trace_every_function(struct CHostRun* run, const char* second_path)
{
    memset(run, 0, sizeof *run);
    run->source_file = __FILE__;
    prelta_instance("c host");
    run->level_after_start = prelta_get_trace_level();
    trace_through_macros(run);
    trace_through_functions();
    read_path(run);
    prelta_set_out_file_path(second_path);
    prelta_traceout(1, "SECOND", "second.c", 21, "in the second file");
    prelta_destroy();
}

void c_host_trace_numbered(int count)
{
    char text[32];
    int i;
    for (i = 0; i < count; ++i) {
        /* The longest text, "record " plus ten digits and the terminator, takes 18 of the 32 bytes
           with a 32-bit int. */
        snprintf(text, sizeof text, "record %d", i);
        prelta_traceout(1, "NUM", "num.c", i, text);
    }
}
