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
