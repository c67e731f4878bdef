# Installs PreltaTrace into a fresh prefix and builds and runs the host in
# host/ against it. Run with cmake -P and:
#   PLATFORM    linux: install BUILD_DIR, build the host with find_package
#               and with pkg-config. mingw: cross-build the library from
#               SOURCE_DIR with TOOLCHAIN, install it, build the host with
#               find_package and run it under Wine; and build a host of the
#               MSVC ABI with LLVM's MSVC-compatible tools against the
#               installed C header and .def file, and run that too.
#   SOURCE_DIR, BUILD_DIR, WORK_DIR, GENERATOR, CXX_COMPILER, BUILD_TYPE,
#   READELF (may be empty), NM (linux), TOOLCHAIN (mingw)
#   CXX_FLAGS, LINKER_FLAGS (linux): the library build's own, so that a host
#               of a sanitizer build is built with the same sanitizer
# Prints "PRELTATRACE-SKIP" when the MinGW toolchain is not at hand.
cmake_minimum_required(VERSION 3.20)

set(HOST_SOURCE ${CMAKE_CURRENT_LIST_DIR}/host)
set(PREFIX ${WORK_DIR}/prefix)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output
                  ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "failed (${result}): ${command}\n${output}")
  endif()
  set(run_output "${output}" PARENT_SCOPE)
endfunction()

# Everything in the prefix, files and links, relative to it.
function(expect_installed)
  file(GLOB_RECURSE installed RELATIVE ${PREFIX} LIST_DIRECTORIES false ${PREFIX}/*)
  list(SORT installed)
  set(expected ${ARGN})
  list(SORT expected)
  if(NOT installed STREQUAL expected)
    string(REPLACE ";" "\n  " installed "${installed}")
    string(REPLACE ";" "\n  " expected "${expected}")
    message(FATAL_ERROR "installed:\n  ${installed}\nexpected:\n  ${expected}")
  endif()
endfunction()

function(expect_link link target)
  file(READ_SYMLINK ${PREFIX}/${link} found)
  if(NOT found STREQUAL target)
    message(FATAL_ERROR "${link} points to '${found}', expected '${target}'")
  endif()
endfunction()

function(build_host_with_find_package build_folder)
  run(${CMAKE_COMMAND} -S ${HOST_SOURCE} -B ${build_folder} -G ${GENERATOR}
      -DCMAKE_BUILD_TYPE=${BUILD_TYPE} ${ARGN})
  run(${CMAKE_COMMAND} --build ${build_folder})
endfunction()

function(run_host)
  run(${ARGN})
  string(STRIP "${run_output}" output)
  message(STATUS "host: ${output}")
endfunction()

# The library exports the class CPreltaTrace (its mangled names) and these
# C functions, and nothing else.
set(c_functions
  prelta_instance prelta_destroy prelta_traceout prelta_traceout_n
  prelta_get_trace_level prelta_set_trace_level
  prelta_get_out_file_path prelta_set_out_file_path)
list(SORT c_functions)
function(expect_exports)
  set(c_exports)
  set(others)
  foreach(symbol ${ARGN})
    # (AddressSanitizer adds an __odr_asan. twin of each exported variable.)
    if(symbol MATCHES "^(__odr_asan\\.)?_ZNK?12CPreltaTrace")
    elseif(symbol MATCHES "^prelta_")
      list(APPEND c_exports ${symbol})
    else()
      list(APPEND others ${symbol})
    endif()
  endforeach()
  list(SORT c_exports)
  if(others OR NOT c_exports STREQUAL c_functions)
    message(FATAL_ERROR "exported C functions: ${c_exports}\nexpected: ${c_functions}\n"
                        "exported besides CPreltaTrace and them: ${others}")
  endif()
endfunction()

# The .def file that an MSVC host makes its import library from names them all.
function(expect_def_file def)
  file(STRINGS ${def} lines REGEX "^[ \t]+prelta_")
  string(REGEX REPLACE "[ \t]+" "" listed "${lines}")
  list(SORT listed)
  if(NOT listed STREQUAL c_functions)
    message(FATAL_ERROR "${def} lists: ${listed}\nexpected: ${c_functions}")
  endif()
endfunction()

# Hex of text, for comparing files that hold NUL bytes.
function(hex_of text out)
  string(HEX "${text}" hex)
  set(${out} "${hex}" PARENT_SCOPE)
endfunction()

# msvc-host/msvc_host.c as an MSVC host builds it: compiled with clang-cl
# against the installed PreltaTraceC.h, linked with lld-link through an
# import library made from the installed PreltaTrace.def by llvm-dlltool, the
# stand-in here for `lib /def`. No MSVC C runtime or Windows SDK is at hand,
# so the host calls only the trace library and kernel32.
function(build_and_run_msvc_abi_host wine_command)
  # Debian keeps the unversioned names of each LLVM in /usr/lib/llvm-<major>/bin.
  file(GLOB llvm_folders /usr/lib/llvm-*/bin)
  find_program(CLANG_CL NAMES clang-cl PATHS ${llvm_folders})
  find_program(LLD_LINK NAMES lld-link PATHS ${llvm_folders})
  find_program(LLVM_DLLTOOL NAMES llvm-dlltool PATHS ${llvm_folders})
  if(NOT CLANG_CL OR NOT LLD_LINK OR NOT LLVM_DLLTOOL)
    if("$ENV{CI}" STREQUAL "true")
      message(FATAL_ERROR "CI needs clang-cl, lld-link and llvm-dlltool for the MSVC-ABI host")
    endif()
    message("MSVC-ABI host skipped: clang-cl, lld-link or llvm-dlltool is not installed")
    return()
  endif()
  set(source ${CMAKE_CURRENT_LIST_DIR}/msvc-host)
  set(build ${WORK_DIR}/msvc-host)
  file(REMOVE_RECURSE ${build})
  file(MAKE_DIRECTORY ${build})
  run(${LLVM_DLLTOOL} -m i386:x86-64 -d ${PREFIX}/lib/PreltaTrace.def -l ${build}/PreltaTrace.lib)
  run(${LLVM_DLLTOOL} -m i386:x86-64 -d ${source}/kernel32.def -l ${build}/kernel32.lib)
  # Compiled from its own folder, so that __FILE__ is the bare file name.
  execute_process(
    COMMAND ${CLANG_CL} /nologo /c /W4 /WX /GS- /I${PREFIX}/include/PreltaTrace msvc_host.c
            /Fo${build}/msvc_host.obj
    WORKING_DIRECTORY ${source} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "clang-cl failed:\n${output}")
  endif()
  run(${LLD_LINK} /nologo /entry:HostMain /subsystem:console /nodefaultlib
      ${build}/msvc_host.obj ${build}/PreltaTrace.lib ${build}/kernel32.lib
      /out:${build}/msvc_host.exe)
  file(COPY ${PREFIX}/bin/PreltaTrace.dll DESTINATION ${build})
  execute_process(COMMAND ${wine_command} ${build}/msvc_host.exe WORKING_DIRECTORY ${build}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "msvc_host.exe failed (${result}):\n${output}")
  endif()

  # Two lines with CR LF, the second's text holding a NUL byte; matched in
  # hex, two digits a byte, after a timestamp of 21 bytes each.
  # (CMake's regular expressions have no counted repeats.)
  string(REPEAT "[0-9a-f][0-9a-f]" 19 timestamp_inside)
  set(timestamp "5b${timestamp_inside}5d")
  hex_of(" WARN MSVC msvc_host.c(line " warn_start)
  hex_of("):  from a host of the MSVC ABI\r\n" warn_end)
  hex_of(" CRIT MSVC host.c(line 7):  a" crit_start)
  hex_of("b\r\n" crit_end)
  set(expected
      "^${timestamp}${warn_start}(3[0-9])+${warn_end}${timestamp}${crit_start}00${crit_end}$")
  file(READ ${build}/msvc_host_trace.txt written HEX)
  if(NOT written MATCHES "${expected}")
    file(READ ${build}/msvc_host_trace.txt text)
    message(FATAL_ERROR "msvc_host_trace.txt holds:\n${text}")
  endif()
  message(STATUS "MSVC-ABI host: 2 lines as expected in ${build}/msvc_host_trace.txt")
endfunction()

# The installed preltatrace-check, run on a host that has just written its
# trace file, says that the host writes and exits 0.
function(expect_check_says_written)
  run(${ARGN})
  if(NOT run_output MATCHES "result: the host writes levels 1 to 3")
    message(FATAL_ERROR "preltatrace-check said:\n${run_output}")
  endif()
  message(STATUS "preltatrace-check: the host writes")
endfunction()

if(BUILD_TYPE)
  string(TOLOWER "${BUILD_TYPE}" config)
else()
  set(config noconfig)
endif()
set(common_files
  include/PreltaTrace/PreltaTrace.h
  include/PreltaTrace/PreltaTraceC.h
  include/PreltaTrace/PreltaTraceExport.h
  include/PreltaTrace/PreltaTraceMacros.h
  include/PreltaTrace/TraceMutex.h
  lib/cmake/PreltaTrace/PreltaTraceConfig.cmake
  lib/cmake/PreltaTrace/PreltaTraceConfigVersion.cmake
  lib/cmake/PreltaTrace/PreltaTraceTargets.cmake
  lib/cmake/PreltaTrace/PreltaTraceTargets-${config}.cmake
  lib/pkgconfig/preltatrace.pc)

file(REMOVE_RECURSE ${PREFIX} ${WORK_DIR}/host-cmake ${WORK_DIR}/host-pkgconfig ${WORK_DIR}/library
     ${WORK_DIR}/data)
file(MAKE_DIRECTORY ${WORK_DIR}/data)

if(PLATFORM STREQUAL "linux")
  run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX})
  expect_installed(${common_files} bin/preltatrace-check
    lib/libPreltaTrace.so lib/libPreltaTrace.so.1 lib/libPreltaTrace.so.1.0.0)
  expect_link(lib/libPreltaTrace.so libPreltaTrace.so.1)
  expect_link(lib/libPreltaTrace.so.1 libPreltaTrace.so.1.0.0)
  if(READELF)
    run(${READELF} -d ${PREFIX}/lib/libPreltaTrace.so.1.0.0)
    if(NOT run_output MATCHES "SONAME[^\n]*\\[libPreltaTrace\\.so\\.1\\]")
      message(FATAL_ERROR "no SONAME libPreltaTrace.so.1:\n${run_output}")
    endif()
  endif()

  run(${NM} -D --defined-only ${PREFIX}/lib/libPreltaTrace.so.1.0.0)
  string(REGEX MATCHALL "[^\n]+" symbol_lines "${run_output}")
  set(symbols)
  foreach(symbol_line ${symbol_lines})
    string(REGEX REPLACE "^.* " "" symbol "${symbol_line}")
    list(APPEND symbols ${symbol})
  endforeach()
  expect_exports(${symbols})
  expect_def_file(${SOURCE_DIR}/src/PreltaTrace.def)

  # The trace files go below $XDG_DATA_HOME, here inside the work folder.
  set(ENV{XDG_DATA_HOME} ${WORK_DIR}/data)

  build_host_with_find_package(${WORK_DIR}/host-cmake
    -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_PREFIX_PATH=${PREFIX}
    -DCMAKE_CXX_FLAGS=${CXX_FLAGS} -DCMAKE_C_FLAGS=${CXX_FLAGS}
    -DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS})
  run_host(${WORK_DIR}/host-cmake/host)
  run_host(${WORK_DIR}/host-cmake/host_c)
  expect_check_says_written(${PREFIX}/bin/preltatrace-check ${WORK_DIR}/host-cmake/host)

  find_program(PKG_CONFIG pkg-config REQUIRED)
  set(ENV{PKG_CONFIG_PATH} ${PREFIX}/lib/pkgconfig)
  run(${PKG_CONFIG} --cflags --libs preltatrace)
  separate_arguments(flags UNIX_COMMAND "${run_output}")
  run(${PKG_CONFIG} --variable=libdir preltatrace)
  string(STRIP "${run_output}" libdir)
  separate_arguments(build_flags UNIX_COMMAND "${CXX_FLAGS} ${LINKER_FLAGS}")
  file(MAKE_DIRECTORY ${WORK_DIR}/host-pkgconfig)
  run(${CXX_COMPILER} -std=c++17 ${build_flags} ${HOST_SOURCE}/host.cpp ${flags}
      -Wl,-rpath,${libdir} -o ${WORK_DIR}/host-pkgconfig/host)
  run_host(${WORK_DIR}/host-pkgconfig/host)

elseif(PLATFORM STREQUAL "mingw")
  if(NOT EXISTS ${TOOLCHAIN})
    message("PRELTATRACE-SKIP: no MinGW toolchain file ${TOOLCHAIN}")
    return()
  endif()
  find_program(MINGW_CXX x86_64-w64-mingw32-g++-posix)
  find_program(WINE wine)
  if(NOT MINGW_CXX OR NOT WINE)
    message("PRELTATRACE-SKIP: the MinGW-w64 compiler or Wine is not installed")
    return()
  endif()

  run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/library -G ${GENERATOR}
      -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN} -DCMAKE_BUILD_TYPE=${BUILD_TYPE}
      -DPRELTATRACE_BUILD_TESTS=OFF -DPRELTATRACE_BUILD_EXAMPLES=OFF)
  run(${CMAKE_COMMAND} --build ${WORK_DIR}/library)
  run(${CMAKE_COMMAND} --install ${WORK_DIR}/library --prefix ${PREFIX})
  expect_installed(${common_files} bin/PreltaTrace.dll bin/preltatrace-check.exe
    lib/libPreltaTrace.dll.a lib/PreltaTrace.def)
  find_program(MINGW_OBJDUMP x86_64-w64-mingw32-objdump REQUIRED)
  run(${MINGW_OBJDUMP} -p ${PREFIX}/bin/PreltaTrace.dll)
  # The export table's name list: "\t[   3] name" after "[Ordinal/Name Pointer] Table".
  string(REGEX REPLACE "^.*\\[Ordinal/Name Pointer\\] Table" "" name_table "${run_output}")
  string(REGEX MATCHALL "\t\\[ *[0-9]+\\] [^\n]+" entries "${name_table}")
  set(symbols)
  foreach(entry ${entries})
    string(REGEX REPLACE "^\t\\[ *[0-9]+\\] " "" symbol "${entry}")
    list(APPEND symbols ${symbol})
  endforeach()
  expect_exports(${symbols})
  expect_def_file(${PREFIX}/lib/PreltaTrace.def)

  # The toolchain confines package searches to the MinGW root, so the
  # package folder is named directly.
  build_host_with_find_package(${WORK_DIR}/host-cmake
    -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN} -DPreltaTrace_DIR=${PREFIX}/lib/cmake/PreltaTrace)
  # Wine in the checkout's shared prefix, through the run script that the
  # toolchain wrote; each host takes its turn with a Windows test run, whose
  # tests share the prefix's application-data folder.
  set(wine_command ${WORK_DIR}/library/wine/run --turn)
  run_host(${wine_command} ${WORK_DIR}/host-cmake/host.exe)
  run_host(${wine_command} ${WORK_DIR}/host-cmake/host_c.exe)
  expect_check_says_written(${wine_command} ${PREFIX}/bin/preltatrace-check.exe
    ${WORK_DIR}/host-cmake/host.exe)
  build_and_run_msvc_abi_host("${wine_command}")
else()
  message(FATAL_ERROR "PLATFORM must be linux or mingw, not '${PLATFORM}'")
endif()
