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
    return 0;
}
