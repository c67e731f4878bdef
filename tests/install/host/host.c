/* Traces one record through the C interface of an installed PreltaTrace and
 * checks that it is the last line of the trace file. Exits 0 when it is.
 * Runs after host.cpp, which made the Log folder. */
#include <stdio.h>
#include <string.h>

#include "PreltaTraceC.h"

/* __FILE__ as a macro's record shows it: the file name without its folders,
 * whichever separator the compiler wrote. */
static const char* source_file_as_written(const char* path)
{
    const char* name = path;
    for (; *path != '\0'; ++path) {
        if (*path == '/' || *path == '\\') name = path + 1;
    }
    return name;
}

static void read_last_line(const char* path, char* last, size_t size)
{
    char line[1024];
    FILE* file = fopen(path, "r");
    last[0] = '\0';
    if (file == NULL) return;
    while (fgets(line, sizeof line, file) != NULL) {
        line[strcspn(line, "\r\n")] = '\0';
        snprintf(last, size, "%s", line);
    }
    fclose(file);
}

/* "Łódź" in UTF-16 and in UTF-8, and as the trace file holds it without
 * TraceEncoding: in code page 1252 on Windows, "?" where it has no letter;
 * UTF-8 on Linux. */
static const prelta_char16 lodz_utf16[] = {0x141, 0xF3, 'd', 0x17A, 0};
static const char lodz_utf8[] =
    "\xC5\x81\xC3\xB3"
    "d\xC5\xBA";
#ifdef _WIN32
static const char lodz_written[] =
    "?\xF3"
    "d?";
#else
static const char lodz_written[] =
    "\xC5\x81\xC3\xB3"
    "d\xC5\xBA";
#endif

/* Whether the last line of the file at path ends with expected. */
static int last_line_ends_with(const char* path, const char* expected)
{
    char last[1024];
    read_last_line(path, last, sizeof last);
    if (strlen(last) >= strlen(expected) &&
        strcmp(last + strlen(last) - strlen(expected), expected) == 0) {
        return 1;
    }
    printf("%s: %s\nexpected the line to end with: %s\n", path, last, expected);
    return 0;
}

/* Each Unicode entry writes its record in the file's one encoding. */
static int trace_unicode(const char* path)
{
    static const prelta_char16 tag[] = {'U', '1', '6', 0};
    static const prelta_char16 file[] = {'h', '.', 'c', 0};
    char expected[128];
    int ok;
    prelta_instance("c host");
    prelta_traceout_utf16(2, tag, file, 5, lodz_utf16);
    snprintf(expected, sizeof expected, "] ERRO U16 h.c(line 5):  %s", lodz_written);
    ok = last_line_ends_with(path, expected);
    PRELTA_C_ERRO_UTF8("U8", lodz_utf8);
    snprintf(expected, sizeof expected, "] ERRO U8 %s(line %d):  %s",
             source_file_as_written(__FILE__), __LINE__ - 2, lodz_written);
    ok = last_line_ends_with(path, expected) && ok;
    prelta_destroy();
    return ok;
}

int main(void)
{
    char path[1024];
    char expected[1024];
    char last[1024];
    size_t length;
    const int line = __LINE__ + 2;
    prelta_instance("c host");
    PRELTA_C_WARN("HOST", "installed C interface");
    PRELTA_C_INFO("HOST", "dropped at the default level 3");
    length = prelta_get_out_file_path(path, sizeof path);
    prelta_destroy();

    snprintf(expected, sizeof expected, "] WARN HOST %s(line %d):  installed C interface",
             source_file_as_written(__FILE__), line);
    read_last_line(path, last, sizeof last);
    printf("%s: %s\n", path, last);
    if (length >= sizeof path || strlen(last) < strlen(expected) ||
        strcmp(last + strlen(last) - strlen(expected), expected) != 0) {
        printf("expected the line to end with: %s\n", expected);
        return 1;
    }
    return trace_unicode(path) ? 0 : 1;
}
