# PreltaTrace.lib, the import library of an MSVC host (link.exe, lld-link),
# made from src/object/PreltaTrace.def by llvm-dlltool as `lib /def:` would make it.
# MinGW hosts link with libPreltaTrace.dll.a instead.
# Debian keeps the unversioned names of each LLVM in /usr/lib/llvm-<major>/bin.
file(GLOB PRELTATRACE_LLVM_FOLDERS /usr/lib/llvm-*/bin)
find_program(PRELTATRACE_LLVM_DLLTOOL NAMES llvm-dlltool PATHS ${PRELTATRACE_LLVM_FOLDERS})
if(NOT PRELTATRACE_LLVM_DLLTOOL)
  if("$ENV{CI}" STREQUAL "true")
    message(FATAL_ERROR "CI needs llvm-dlltool for the MSVC import library (scripts/deps.sh windows)")
  endif()
  message(STATUS "llvm-dlltool not found: no MSVC import library PreltaTrace.lib")
  return()
endif()

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(PRELTATRACE_MSVC_MACHINE i386:x86-64)
else()
  set(PRELTATRACE_MSVC_MACHINE i386)
endif()
set(PRELTATRACE_MSVC_IMPORT_LIBRARY ${CMAKE_CURRENT_BINARY_DIR}/PreltaTrace.lib)
add_custom_command(OUTPUT ${PRELTATRACE_MSVC_IMPORT_LIBRARY}
  COMMAND ${PRELTATRACE_LLVM_DLLTOOL} -m ${PRELTATRACE_MSVC_MACHINE}
          -d ${PROJECT_SOURCE_DIR}/src/object/PreltaTrace.def -l ${PRELTATRACE_MSVC_IMPORT_LIBRARY}
  DEPENDS ${PROJECT_SOURCE_DIR}/src/object/PreltaTrace.def
  COMMENT "Making the MSVC import library PreltaTrace.lib")
add_custom_target(PreltaTraceMsvcImportLibrary DEPENDS ${PRELTATRACE_MSVC_IMPORT_LIBRARY})
# Whatever builds the DLL (also --target PreltaTrace) makes its .lib too.
add_dependencies(PreltaTrace PreltaTraceMsvcImportLibrary)
install(FILES ${PRELTATRACE_MSVC_IMPORT_LIBRARY} DESTINATION ${CMAKE_INSTALL_LIBDIR}
  COMPONENT development)
