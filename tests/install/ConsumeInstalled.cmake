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
include(${CMAKE_CURRENT_LIST_DIR}/HostChecks.cmake)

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

  shared_object_exports(${NM} ${PREFIX}/lib/libPreltaTrace.so.1.0.0 symbols)
  expect_exports(${symbols})
  expect_def_file(${SOURCE_DIR}/src/object/PreltaTrace.def)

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
  # The reference pages the README links to stand beside it.
  file(GLOB reference_pages RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/docs/*.md)
  expect_installed(${common_files} bin/PreltaTrace.dll bin/preltatrace-check.exe
    lib/libPreltaTrace.dll.a lib/PreltaTrace.def lib/PreltaTrace.lib debug/PreltaTrace.dll.debug
    debug/PreltaTrace.pdb README.md LICENSE THIRD-PARTY-NOTICES.txt ${reference_pages})
  find_program(MINGW_OBJDUMP x86_64-w64-mingw32-objdump REQUIRED)
  dll_exports(${MINGW_OBJDUMP} ${PREFIX}/bin/PreltaTrace.dll symbols entries)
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
  build_and_run_msvc_abi_host(PREFIX ${PREFIX} WORK_DIR ${WORK_DIR} WINE ${wine_command})
else()
  message(FATAL_ERROR "PLATFORM must be linux or mingw, not '${PLATFORM}'")
endif()
