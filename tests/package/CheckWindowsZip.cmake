# Checks a Windows release zip as a Windows shop gets it: unpacked into an
# empty folder, it holds the files a host needs; the DLL is stripped, carries
# the version resource of VERSION and exports what the install test expects;
# its symbols apart match it; a MinGW host (with find_package) and a host of
# the MSVC ABI (clang-cl, lld-link and the zip's PreltaTrace.lib) build
# against the unpacked folder alone, and run under Wine and trace; and the
# zip's preltatrace-check says that the MinGW host writes.
# Run with cmake -P and:
#   ZIP         the zip, PreltaTrace-<VERSION>-win64.zip or -win32.zip
#   VERSION     the project version, MAJOR.MINOR.PATCH
#   BITS        64 or 32
#   SOURCE_DIR  this repository (toolchain files, host sources)
#   WORK_DIR    a scratch folder, emptied first
#   WINE        the script that runs a Windows program under Wine, in a prefix
#               the caller holds (cmake/WineTestRun.sh start)
cmake_minimum_required(VERSION 3.21)
include(${CMAKE_CURRENT_LIST_DIR}/../install/HostChecks.cmake)

if(BITS STREQUAL "64")
  set(triplet x86_64-w64-mingw32)
  set(machine x64)
  set(toolchain ${SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake)
elseif(BITS STREQUAL "32")
  set(triplet i686-w64-mingw32)
  set(machine x86)
  set(toolchain ${SOURCE_DIR}/cmake/mingw-w64-i686.cmake)
else()
  message(FATAL_ERROR "BITS must be 64 or 32, not '${BITS}'")
endif()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/unpacked)
file(ARCHIVE_EXTRACT INPUT ${ZIP} DESTINATION ${WORK_DIR}/unpacked)
get_filename_component(top ${ZIP} NAME_WLE)
set(root ${WORK_DIR}/unpacked/${top})
if(NOT IS_DIRECTORY ${root})
  message(FATAL_ERROR "${ZIP} has no top folder ${top}")
endif()

# The files a host, a support engineer and a crash analysis need; whatever
# else the install rules install is listed.
set(needed
  README.md LICENSE THIRD-PARTY-NOTICES.txt
  bin/PreltaTrace.dll bin/preltatrace-check.exe
  debug/PreltaTrace.dll.debug debug/PreltaTrace.pdb
  include/PreltaTrace/PreltaTrace.h include/PreltaTrace/PreltaTraceC.h
  include/PreltaTrace/PreltaTraceExport.h include/PreltaTrace/PreltaTraceMacros.h
  include/PreltaTrace/TraceMutex.h
  lib/libPreltaTrace.dll.a lib/PreltaTrace.lib lib/PreltaTrace.def
  lib/cmake/PreltaTrace/PreltaTraceConfig.cmake
  lib/cmake/PreltaTrace/PreltaTraceConfigVersion.cmake
  lib/cmake/PreltaTrace/PreltaTraceTargets.cmake
  lib/cmake/PreltaTrace/PreltaTraceTargets-release.cmake
  lib/pkgconfig/preltatrace.pc)
file(GLOB_RECURSE packed RELATIVE ${root} LIST_DIRECTORIES false ${root}/*)
set(missing ${needed})
list(REMOVE_ITEM missing ${packed})
if(missing)
  message(FATAL_ERROR "${top} lacks: ${missing}\nholds: ${packed}")
endif()

# Every page the README links to is in the zip beside it.
file(READ ${root}/README.md readme)
string(REGEX MATCHALL "\\(docs/[A-Za-z0-9_.-]+\\.md\\)" links "${readme}")
foreach(link ${links})
  string(REGEX REPLACE "^\\(|\\)$" "" target "${link}")
  if(NOT EXISTS ${root}/${target})
    message(FATAL_ERROR "${top}: README.md links to ${target}, which the zip lacks")
  endif()
endforeach()
set(others ${packed})
list(REMOVE_ITEM others ${needed})
message(STATUS "${top}: the ${BITS}-bit files a host needs; besides them: ${others}")

set(dll ${root}/bin/PreltaTrace.dll)
set(debug ${root}/debug/PreltaTrace.dll.debug)
set(objdump ${triplet}-objdump)

# The check tool ships stripped.
run(${objdump} -h ${root}/bin/preltatrace-check.exe)
if(run_output MATCHES "\\.debug_")
  message(FATAL_ERROR "the zip's preltatrace-check.exe has debugging sections")
endif()

# Stripped: no DWARF and no COFF symbol table, but the link to its symbols.
run(${objdump} -h ${dll})
if(run_output MATCHES "\\.debug_")
  message(FATAL_ERROR "the zip's DLL has debugging sections:\n${run_output}")
endif()
if(NOT run_output MATCHES "\\.gnu_debuglink")
  message(FATAL_ERROR "the zip's DLL does not name its symbol file:\n${run_output}")
endif()
run(${triplet}-nm ${dll})
if(NOT run_output MATCHES "no symbols")
  message(FATAL_ERROR "the zip's DLL has a symbol table")
endif()
run(${objdump} -h ${debug})
if(NOT run_output MATCHES "\\.debug_info" OR NOT run_output MATCHES "\\.debug_line")
  message(FATAL_ERROR "${debug} holds no DWARF:\n${run_output}")
endif()

# The export list, and prelta_instance's address, from the DLL's export table.
dll_exports(${objdump} ${dll} symbols entries)
set(headers "${run_output}")
foreach(entry ${entries})
  if(entry MATCHES "^\t\\[ *([0-9]+)\\] prelta_instance$")
    set(instance_index ${CMAKE_MATCH_1})
  endif()
endforeach()
expect_exports(${symbols})
expect_def_file(${root}/lib/PreltaTrace.def)
string(REGEX MATCH "\t\\[ *${instance_index}\\] \\+base\\[ *[0-9]+\\] ([0-9a-f]+) Export RVA"
       found "${headers}")
set(instance_rva ${CMAKE_MATCH_1})
string(REGEX MATCH "ImageBase[ \t]+([0-9a-f]+)" found "${headers}")
set(image_base ${CMAKE_MATCH_1})
if(NOT instance_rva OR NOT image_base)
  message(FATAL_ERROR "no ImageBase or no address of prelta_instance in:\n${headers}")
endif()

# Only the public interface exported, nothing from the tool; system DLLs
# only, no winpthreads, the stack protector, read from the DLL's symbols.
expect_no_exports(${objdump} ${root}/bin/preltatrace-check.exe)
expect_system_imports(${objdump} ${dll})
expect_system_imports(${objdump} ${root}/bin/preltatrace-check.exe)
expect_own_runtime(${triplet}-nm ${debug})
file(READ ${root}/THIRD-PARTY-NOTICES.txt notices)
foreach(component "GCC RUNTIME LIBRARY EXCEPTION" "MinGW-w64 runtime" "Lucent")
  string(FIND "${notices}" "${component}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "THIRD-PARTY-NOTICES.txt does not name ${component}")
  endif()
endforeach()

# The DWARF file describes this very DLL: the address the DLL exports
# prelta_instance at is where the symbols put it, in the library's C interface.
math(EXPR instance_address "0x${image_base} + 0x${instance_rva}" OUTPUT_FORMAT HEXADECIMAL)
run(${triplet}-addr2line -f -e ${debug} ${instance_address})
if(NOT run_output MATCHES "^_?prelta_instance\n[^\n]*PreltaTraceC\\.cpp:[0-9]+")
  message(FATAL_ERROR "addr2line at ${instance_address} gives:\n${run_output}")
endif()
string(REPLACE "\n" " " where "${run_output}")
message(STATUS "symbols apart: prelta_instance at ${instance_address} is ${where}")

# The PDB is the one the DLL's CodeView record names (same GUID and age),
# and llvm-pdbutil reads its public symbols.
file(GLOB llvm_folders /usr/lib/llvm-*/bin)
find_program(LLVM_PDBUTIL NAMES llvm-pdbutil PATHS ${llvm_folders} REQUIRED)
string(REGEX MATCH "format RSDS signature ([0-9a-f]+) age ([0-9]+) pdb ([^\n)]+)" found
       "${headers}")
set(dll_guid ${CMAKE_MATCH_1})
set(dll_age ${CMAKE_MATCH_2})
set(dll_pdb ${CMAKE_MATCH_3})
run(${LLVM_PDBUTIL} dump --summary ${root}/debug/PreltaTrace.pdb)
string(REGEX MATCH "GUID: {([0-9A-F-]+)}" found "${run_output}")
string(REPLACE "-" "" pdb_guid "${CMAKE_MATCH_1}")
string(TOLOWER "${pdb_guid}" pdb_guid)
string(REGEX MATCH "Age: ([0-9]+)" found "${run_output}")
set(pdb_age ${CMAKE_MATCH_1})
if(NOT dll_pdb STREQUAL "PreltaTrace.pdb" OR NOT dll_guid STREQUAL pdb_guid
   OR NOT dll_age STREQUAL pdb_age)
  message(FATAL_ERROR "the DLL names ${dll_pdb} ${dll_guid} age ${dll_age}; "
                      "the PDB is ${pdb_guid} age ${pdb_age}")
endif()
run(${LLVM_PDBUTIL} dump --publics ${root}/debug/PreltaTrace.pdb)
if(NOT run_output MATCHES "S_PUB32[^\n]*`_?prelta_instance`")
  message(FATAL_ERROR "the PDB has no public prelta_instance")
endif()
message(STATUS "PDB: ${dll_guid} age ${dll_age}, publics readable")

# The caller holds the Wine prefix for this check (cmake/WineTestRun.sh), so
# its server stays up between the programs.
set(ENV{WINEDEBUG} -all)

# The version resource, read the way Windows Installer reads it.
set(version_info ${WORK_DIR}/version-info/version_info.exe)
file(MAKE_DIRECTORY ${WORK_DIR}/version-info)
run(${triplet}-gcc-posix -std=c99 -municode -Wall -Wextra -Wpedantic -Werror
    ${CMAKE_CURRENT_LIST_DIR}/version_info.c -lversion -o ${version_info})
foreach(binary ${dll} ${root}/bin/preltatrace-check.exe)
  run(${WINE} ${version_info} ${binary} ${VERSION})
  string(REPLACE "\r" "" run_output "${run_output}")
  message(STATUS "version resource:\n${run_output}")
endforeach()

# A MinGW host through the zip's CMake package, and a host of the MSVC ABI
# through its PreltaTrace.lib.
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/install/host -B ${WORK_DIR}/host-cmake -G Ninja
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=${toolchain}
    -DPreltaTrace_DIR=${root}/lib/cmake/PreltaTrace)
run(${CMAKE_COMMAND} --build ${WORK_DIR}/host-cmake)
run_host(${WINE} ${WORK_DIR}/host-cmake/host.exe)
run_host(${WINE} ${WORK_DIR}/host-cmake/host_c.exe)
expect_check_says_written(${WINE} ${root}/bin/preltatrace-check.exe ${WORK_DIR}/host-cmake/host.exe)
build_and_run_msvc_abi_host(PREFIX ${root} WORK_DIR ${WORK_DIR} WINE ${WINE}
  MACHINE ${machine} IMPORT_LIBRARY ${root}/lib/PreltaTrace.lib)

# As a shop builds hosts from the unpacked zip alone: a plain MinGW toolchain
# file of its own (none of this repository's), find_package through
# CMAKE_PREFIX_PATH, and the zip's pkg-config file with -static; each host
# run in a folder with nothing but the zip's DLL beside it.
set(plain_toolchain ${WORK_DIR}/plain-mingw.cmake)
file(WRITE ${plain_toolchain} "set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${triplet})
set(CMAKE_C_COMPILER ${triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${triplet}-windres)
")
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/install/host -B ${WORK_DIR}/host-plain -G Ninja
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=${plain_toolchain}
    -DCMAKE_PREFIX_PATH=${root} -DCMAKE_EXE_LINKER_FLAGS=-static)
run(${CMAKE_COMMAND} --build ${WORK_DIR}/host-plain)
find_program(PKG_CONFIG pkg-config REQUIRED)
set(ENV{PKG_CONFIG_PATH} ${root}/lib/pkgconfig)
run(${PKG_CONFIG} --cflags --libs preltatrace)
separate_arguments(pkg_flags UNIX_COMMAND "${run_output}")
file(MAKE_DIRECTORY ${WORK_DIR}/host-pkgconfig)
run(${triplet}-g++-posix -std=c++17 ${SOURCE_DIR}/tests/install/host/host.cpp ${pkg_flags}
    -static -o ${WORK_DIR}/host-pkgconfig/host.exe)
foreach(host host-plain/host.exe host-plain/host_c.exe host-pkgconfig/host.exe)
  get_filename_component(name ${host} NAME)
  string(REPLACE "/" "-" folder "alone-${host}")
  file(REMOVE_RECURSE ${WORK_DIR}/${folder})
  file(MAKE_DIRECTORY ${WORK_DIR}/${folder})
  file(COPY ${WORK_DIR}/${host} ${dll} DESTINATION ${WORK_DIR}/${folder})
  run_host(${WINE} ${WORK_DIR}/${folder}/${name})
endforeach()
message(STATUS "${top}: 8 Windows programs ran against it under Wine")
