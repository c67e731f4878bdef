# 32-bit Windows: the DLL and its tests, run under Wine (wine32 of the i386
# architecture). Debian packages: g++-mingw-w64-i686-posix, wine, wine32:i386.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
