# Checks the Debian packages as a Debian user gets them: lintian finds no
# error; unpacked with dpkg -x into a scratch root they hold the library with
# its SONAME in the multiarch folder, a host builds against them through
# pkg-config and through find_package, and runs, and the packaged
# preltatrace-check says that the host writes.
# Run with cmake -P and:
#   PACKAGE_DIR  the folder with libpreltatrace1_<VERSION>-1_<arch>.deb,
#                libpreltatrace-dev_<VERSION>-1_<arch>.deb,
#                preltatrace-check_<VERSION>-1_<arch>.deb and no other .deb
#                but those of other install components
#   VERSION      the project version, MAJOR.MINOR.PATCH
#   SOURCE_DIR   this repository (the host sources)
#   WORK_DIR     a scratch folder, emptied first
cmake_minimum_required(VERSION 3.21)
include(${CMAKE_CURRENT_LIST_DIR}/../install/HostChecks.cmake)

run(dpkg --print-architecture)
string(STRIP "${run_output}" arch)
run(dpkg-architecture -qDEB_HOST_MULTIARCH)
string(STRIP "${run_output}" multiarch)
string(REGEX MATCH "^[0-9]+" major "${VERSION}")
set(runtime ${PACKAGE_DIR}/libpreltatrace${major}_${VERSION}-1_${arch}.deb)
set(development ${PACKAGE_DIR}/libpreltatrace-dev_${VERSION}-1_${arch}.deb)
set(check ${PACKAGE_DIR}/preltatrace-check_${VERSION}-1_${arch}.deb)

# Every package made, also one of an install component added later.
file(GLOB packages ${PACKAGE_DIR}/*.deb)
find_program(LINTIAN lintian REQUIRED)
run(${LINTIAN} --fail-on error ${packages})
message(STATUS "lintian: no errors\n${run_output}")

# The packages' names and dependencies as Debian gives a shared library.
run(dpkg-deb -f ${runtime} Package Section Depends)
if(NOT run_output MATCHES "^Package: libpreltatrace${major}\nSection: libs\nDepends: [^\n]*libstdc")
  message(FATAL_ERROR "${runtime}:\n${run_output}")
endif()
run(dpkg-deb -f ${development} Package Section Depends)
if(NOT run_output MATCHES
   "^Package: libpreltatrace-dev\nSection: libdevel\nDepends: libpreltatrace${major} \\(= ${VERSION}-1\\)")
  message(FATAL_ERROR "${development}:\n${run_output}")
endif()

run(dpkg-deb -f ${check} Package Section)
if(NOT run_output MATCHES "^Package: preltatrace-check\nSection: utils\n")
  message(FATAL_ERROR "${check}:\n${run_output}")
endif()
run(dpkg-deb -c ${check})
if(NOT run_output MATCHES " ./usr/bin/preltatrace-check\n")
  message(FATAL_ERROR "${check} holds no /usr/bin/preltatrace-check:\n${run_output}")
endif()

set(root ${WORK_DIR}/root)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${root} ${WORK_DIR}/data)
run(dpkg -x ${runtime} ${root})
set(libdir ${root}/usr/lib/${multiarch})
file(GLOB_RECURSE runtime_files RELATIVE ${root} LIST_DIRECTORIES false ${root}/*)
run(dpkg -x ${development} ${root})
file(GLOB_RECURSE all_files RELATIVE ${root} LIST_DIRECTORIES false ${root}/*)
set(development_files ${all_files})
list(REMOVE_ITEM development_files ${runtime_files})
list(SORT runtime_files)
list(SORT development_files)
set(library usr/lib/${multiarch}/libPreltaTrace.so.${VERSION})
set(expected_runtime ${library} usr/lib/${multiarch}/libPreltaTrace.so.${major}
  usr/share/doc/libpreltatrace${major}/changelog.Debian.gz
  usr/share/doc/libpreltatrace${major}/copyright)
list(SORT expected_runtime)
if(NOT runtime_files STREQUAL expected_runtime)
  message(FATAL_ERROR "libpreltatrace${major} holds: ${runtime_files}\nexpected: ${expected_runtime}")
endif()
foreach(file usr/include/PreltaTrace/PreltaTrace.h usr/include/PreltaTrace/PreltaTraceC.h
        usr/lib/${multiarch}/libPreltaTrace.so
        usr/lib/${multiarch}/cmake/PreltaTrace/PreltaTraceConfig.cmake
        usr/lib/${multiarch}/pkgconfig/preltatrace.pc
        usr/share/doc/libpreltatrace-dev/copyright)
  if(NOT file IN_LIST development_files)
    message(FATAL_ERROR "libpreltatrace-dev lacks ${file}; holds: ${development_files}")
  endif()
endforeach()
run(readelf -d ${root}/${library})
if(NOT run_output MATCHES "SONAME[^\n]*\\[libPreltaTrace\\.so\\.${major}\\]")
  message(FATAL_ERROR "no SONAME libPreltaTrace.so.${major}:\n${run_output}")
endif()
shared_object_exports(nm ${root}/${library} symbols)
expect_exports(${symbols})

# The trace files go below $XDG_DATA_HOME, here inside the work folder.
set(ENV{XDG_DATA_HOME} ${WORK_DIR}/data)
set(host_source ${SOURCE_DIR}/tests/install/host)

# pkg-config, with the .pc file of the unpacked root.
find_program(PKG_CONFIG pkg-config REQUIRED)
set(ENV{PKG_CONFIG_PATH} ${libdir}/pkgconfig)
run(${PKG_CONFIG} --cflags --libs preltatrace)
separate_arguments(flags UNIX_COMMAND "${run_output}")
file(MAKE_DIRECTORY ${WORK_DIR}/host-pkgconfig)
run(c++ -std=c++17 ${host_source}/host.cpp ${flags} -Wl,-rpath,${libdir}
    -o ${WORK_DIR}/host-pkgconfig/host)
run_host(${WORK_DIR}/host-pkgconfig/host)

# find_package, with the unpacked root's /usr as the prefix.
run(${CMAKE_COMMAND} -S ${host_source} -B ${WORK_DIR}/host-cmake -G Ninja
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH=${root}/usr)
file(STRINGS ${WORK_DIR}/host-cmake/CMakeCache.txt found REGEX "^PreltaTrace_DIR:")
if(NOT found STREQUAL "PreltaTrace_DIR:PATH=${libdir}/cmake/PreltaTrace")
  message(FATAL_ERROR "find_package found the package elsewhere: ${found}")
endif()
run(${CMAKE_COMMAND} --build ${WORK_DIR}/host-cmake)
run_host(${WORK_DIR}/host-cmake/host)
run_host(${WORK_DIR}/host-cmake/host_c)

run(dpkg -x ${check} ${root})
expect_check_says_written(${root}/usr/bin/preltatrace-check ${WORK_DIR}/host-cmake/host)
message(STATUS "Debian packages: hosts built through pkg-config and find_package ran")
