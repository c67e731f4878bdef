# What the MinGW-w64 toolchain files share: cross-builds the Windows DLL, its
# hosts and its tests with MinGW-w64 (the POSIX thread model, for std::thread
# and std::mutex) and runs what it builds under Wine. The including file sets
# CMAKE_SYSTEM_PROCESSOR and MINGW_TRIPLET first.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The GCC runtime (libgcc, libstdc++, winpthread) is linked into the DLL and
# into every executable, so that each runs with nothing but system DLLs beside
# it. The DLL and its hosts all allocate through msvcrt.dll, so strings made
# on one side of the boundary are freed safely on the other.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")

# Every run of a built program (tests, ctest, the demo) goes through Wine,
# quietly, in a prefix of the build folder's own and with a home folder there
# too: Wine links the prefix's Desktop and Documents to the home folder and
# writes menu entries into it, so the real home and ~/.wine stay untouched.
# Mono, Gecko and the menu builder are not wanted. Wine takes the ANSI code
# page from the locale: C.UTF-8 fixes it at 1252, whatever the caller's locale,
# so that the folder-name tests see the same code page on every machine.
# build-windows/wine/run runs a program that way.
get_property(PRELTATRACE_IN_TRY_COMPILE GLOBAL PROPERTY IN_TRY_COMPILE)
if(NOT PRELTATRACE_IN_TRY_COMPILE)
  set(PRELTATRACE_WINE_ROOT ${CMAKE_BINARY_DIR}/wine)
  file(WRITE ${PRELTATRACE_WINE_ROOT}/run [=[#!/bin/sh
# Runs a Windows program under Wine in this build's private prefix;
# "run wineserver ..." runs that prefix's wineserver instead.
root=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$root/home"
export WINEPREFIX="$root/prefix" HOME="$root/home" WINEDEBUG=-all LC_ALL=C.UTF-8
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe=d"
[ "$1" = wineserver ] && exec "$@"
exec wine "$@"
]=])
  file(CHMOD ${PRELTATRACE_WINE_ROOT}/run PERMISSIONS
       OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PRELTATRACE_WINE_ROOT}/run)
endif()
