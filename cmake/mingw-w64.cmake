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

# Every run of a built program (tests, ctest, the demo) goes through Wine, in
# the checkout's one Wine prefix: <build>/wine/run runs a program there. The
# 64-bit and the 32-bit builds share it.
include(${CMAKE_CURRENT_LIST_DIR}/WineRun.cmake)
