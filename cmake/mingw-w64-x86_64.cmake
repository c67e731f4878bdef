# 64-bit Windows: the DLL and its tests, run under Wine (wine64).
# Debian packages: g++-mingw-w64-x86-64-posix, wine, wine64.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(MINGW_TRIPLET x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
