#pragma once

// PRELTATRACE_API marks what the library exports. The library's own build
// defines PRELTATRACE_BUILDING; hosts leave it undefined and import.
#if defined(_WIN32)
#  if defined(PRELTATRACE_BUILDING)
#    define PRELTATRACE_API __declspec(dllexport)
#  else
#    define PRELTATRACE_API __declspec(dllimport)
#  endif
#else
#  define PRELTATRACE_API __attribute__((visibility("default")))
#endif

// PRELTATRACE_CDECL names the calling convention of the C interface's
// functions: __cdecl on Windows, written out so that a project built with
// another default (/Gz) and hosts in other languages see it; nothing elsewhere.
#if defined(_WIN32)
#  define PRELTATRACE_CDECL __cdecl
#else
#  define PRELTATRACE_CDECL
#endif
