# What the Windows DLL and preltatrace-check are built with on MinGW-w64,
# whatever toolchain file (or none) the build uses, also when a host adds
# this project with add_subdirectory or FetchContent:
#   - the GCC runtime (libgcc, libstdc++, libssp) linked in, so that each runs
#     with nothing but system DLLs beside it;
#   - no threading library: the runtime's few threading calls are made on
#     Win32 by src/platform/win32/ThreadRuntimeWin32.cpp, so that a toolchain
#     of the POSIX thread model links no winpthreads;
#   - hardening: the stack protector on every function with an array or an
#     address taken (-fstack-protector-strong), and the image flags of ASLR
#     (with high-entropy addresses on 64-bit) and DEP, which recent GNU ld sets
#     by default and which are written out for older ones.
# GCC and GNU ld give neither Control Flow Guard nor a load configuration
# directory nor, on 32-bit, a SafeSEH table (docs/packages.md says how to build
# with clang or MSVC for those).
# PRELTATRACE_STACK_PROTECTOR=OFF leaves the stack protector out, and nothing
# else: only for measuring what it costs (scripts/bench-windows.sh
# --hardening builds such a DLL beside the one as built); a DLL to ship keeps
# it, and the release checks fail without it.
option(PRELTATRACE_STACK_PROTECTOR
  "On MinGW-w64, build with -fstack-protector-strong (OFF only to measure its cost)" ON)
mark_as_advanced(PRELTATRACE_STACK_PROTECTOR)
if(MINGW)
  set(PRELTATRACE_STACK_PROTECTOR_OPTIONS -fstack-protector-strong)
  if(NOT PRELTATRACE_STACK_PROTECTOR)
    set(PRELTATRACE_STACK_PROTECTOR_OPTIONS -fno-stack-protector)
  endif()
  set(PRELTATRACE_HARDENING_COMPILE_OPTIONS ${PRELTATRACE_STACK_PROTECTOR_OPTIONS})
  set(PRELTATRACE_HARDENING_LINK_OPTIONS ${PRELTATRACE_STACK_PROTECTOR_OPTIONS}
    LINKER:--dynamicbase LINKER:--nxcompat)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    list(APPEND PRELTATRACE_HARDENING_LINK_OPTIONS LINKER:--high-entropy-va)
  endif()
  foreach(target PreltaTraceCore PreltaTraceInterface)
    target_compile_options(${target} PRIVATE ${PRELTATRACE_HARDENING_COMPILE_OPTIONS})
    # Whatever links the objects links the stack protector's library too.
    target_link_options(${target} INTERFACE ${PRELTATRACE_STACK_PROTECTOR_OPTIONS})
  endforeach()
endif()

# Links target (the DLL or the tool) as above; nothing outside MinGW-w64.
function(preltatrace_windows_runtime target)
  if(NOT MINGW)
    return()
  endif()
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src/platform/win32/ThreadRuntimeWin32.cpp)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${target} PRIVATE ${PRELTATRACE_HARDENING_COMPILE_OPTIONS})
  target_link_options(${target} PRIVATE -static ${PRELTATRACE_HARDENING_LINK_OPTIONS})
endfunction()
