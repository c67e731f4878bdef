/* A host of the MSVC ABI, built with clang-cl and lld-link against the
 * installed C header and an import library made from the installed .def
 * file. It has no C runtime of its own, so it calls nothing but the trace
 * library and kernel32. Exits 0 when the library answered as expected; the
 * test then checks the lines in msvc_host_trace.txt. */
#include "PreltaTraceC.h"

__declspec(dllimport) int __stdcall CreateDirectoryA(const char* path, void* security);
__declspec(dllimport) void __stdcall ExitProcess(unsigned int code);

/* The library never creates folders: make each folder of the trace file's
 * path, as an installer would, and start the library again. */
static void StartWithLogFolder(void)
{
    char path[512];
    size_t i;
    prelta_instance("msvc host");
    if (prelta_get_out_file_path(path, sizeof path) >= sizeof path) return;
    for (i = 3; path[i] != '\0'; ++i) {
        if (path[i] != '\\') continue;
        path[i] = '\0';
        CreateDirectoryA(path, 0);
        path[i] = '\\';
    }
    prelta_destroy();
    prelta_instance("msvc host");
}

void __cdecl HostMain(void)
{
    static const char text_with_nul[] = {'a', '\0', 'b'};
    char path[32];
    wchar_t wide_path[32];
    int ok;
    StartWithLogFolder();
    prelta_set_out_file_path("msvc_host_trace.txt");
    PRELTA_C_WARN("MSVC", "from a host of the MSVC ABI");
    PRELTA_C_INFO("MSVC", "dropped at the default level 3");
    prelta_traceout_n(1, "MSVC", 4, "host.c", 6, 7, text_with_nul, sizeof text_with_nul);
    /* "Łódź 𝄞" through both Unicode entries, then into a file whose name
     * the ANSI code page cannot spell. */
    prelta_traceout_utf16(2, L"MSVC", L"host16.c", 8, L"\u0141\u00F3d\u017A \U0001D11E");
    prelta_traceout_utf8(2, "MSVC", "host8.c", 9,
                         "\xC5\x81\xC3\xB3"
                         "d\xC5\xBA \xF0\x9D\x84\x9E");
    ok = prelta_get_trace_level() == 3 && prelta_get_out_file_path(path, sizeof path) == 19 &&
         path[18] == 't';
    prelta_set_out_file_path_utf16(L"msvc_host_\u0141\u00F3d\u017A.txt");
    prelta_traceout_utf16_n(2, L"MSVC", 4, L"host16.c", 8, 10, L"\u0141!", 1);
    ok = ok && prelta_get_out_file_path_utf16(wide_path, 32) == 18 && wide_path[10] == 0x141;
    prelta_destroy();
    ExitProcess(ok ? 0 : 1);
}
