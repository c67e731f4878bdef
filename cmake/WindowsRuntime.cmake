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
if(MINGW)
  set(PRELTATRACE_HARDENING_COMPILE_OPTIONS -fstack-protector-strong)
  set(PRELTATRACE_HARDENING_LINK_OPTIONS -fstack-protector-strong
    LINKER:--dynamicbase LINKER:--nxcompat)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    list(APPEND PRELTATRACE_HARDENING_LINK_OPTIONS LINKER:--high-entropy-va)
  endif()
  foreach(target PreltaTraceCore PreltaTraceInterface)
    target_compile_options(${target} PRIVATE ${PRELTATRACE_HARDENING_COMPILE_OPTIONS})
    # Whatever links the objects links the stack protector's library too.
    target_link_options(${target} INTERFACE -fstack-protector-strong)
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
