# What `cmake --install` puts into a prefix for hosts: the shared library
# (with its import libraries and its symbols apart on Windows), the public
# headers in their own folder, a CMake package for find_package, a
# pkg-config file, and the preltatrace-check tool (beside the DLL on
# Windows). The object library PreltaTraceCore is internal and is not
# installed. Each file belongs to one component, and each component is a
# Debian package: "runtime" (what a program that uses the library needs),
# "development" (what building a host needs) and "check" (the tool).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(PRELTATRACE_HEADER_DIR ${CMAKE_INSTALL_INCLUDEDIR}/PreltaTrace)
set(PRELTATRACE_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/PreltaTrace)

# Hosts write #include "PreltaTrace.h"; the headers' own folder keeps the
# generic name TraceMutex.h out of the prefix's shared include folder.
target_include_directories(PreltaTrace PUBLIC $<INSTALL_INTERFACE:${PRELTATRACE_HEADER_DIR}>)

install(TARGETS PreltaTrace EXPORT PreltaTraceTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime
    NAMELINK_COMPONENT development
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
if(TARGET preltatrace-check)
  install(TARGETS preltatrace-check RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT check)
endif()
install(FILES
  include/PreltaTrace.h
  include/PreltaTraceC.h
  include/PreltaTraceExport.h
  include/PreltaTraceMacros.h
  include/TraceMutex.h
  DESTINATION ${PRELTATRACE_HEADER_DIR} COMPONENT development)
if(WIN32)
  # The DLL's C exports, from which an MSVC host may make its own import
  # library, and PreltaTrace.lib made from them.
  install(FILES src/object/PreltaTrace.def DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
  include(${CMAKE_CURRENT_LIST_DIR}/MsvcImportLibrary.cmake)
  include(${CMAKE_CURRENT_LIST_DIR}/WindowsSymbols.cmake)
  # A Windows prefix is a folder of its own, as an unpacked zip is: at its
  # top a README of its own (docs/windows-zip.md), the licence and the notices
  # of what the GCC runtime links in, with the reference pages the README
  # links to.
  install(FILES docs/windows-zip.md DESTINATION . RENAME README.md COMPONENT runtime)
  install(FILES LICENSE packaging/THIRD-PARTY-NOTICES.txt DESTINATION . COMPONENT runtime)
  file(GLOB reference_pages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md)
  install(FILES ${reference_pages} DESTINATION docs COMPONENT runtime)
endif()

install(EXPORT PreltaTraceTargets
  NAMESPACE PreltaTrace::
  FILE PreltaTraceTargets.cmake
  DESTINATION ${PRELTATRACE_CMAKE_DIR} COMPONENT development)
configure_package_config_file(cmake/PreltaTraceConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/PreltaTraceConfig.cmake
  INSTALL_DESTINATION ${PRELTATRACE_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/PreltaTraceConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${CMAKE_CURRENT_BINARY_DIR}/PreltaTraceConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/PreltaTraceConfigVersion.cmake
  DESTINATION ${PRELTATRACE_CMAKE_DIR} COMPONENT development)

# The pkg-config file finds the prefix from its own place (${pcfiledir}), so
# an installed tree may be moved as a whole, like the CMake package.
set(PRELTATRACE_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(IS_ABSOLUTE "${PRELTATRACE_PC_DIR}")
  set(PRELTATRACE_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH PRELTATRACE_PC_UP "/${PRELTATRACE_PC_DIR}" "/")
  string(REGEX REPLACE "/$" "" PRELTATRACE_PC_UP "${PRELTATRACE_PC_UP}")
  set(PRELTATRACE_PC_PREFIX "\${pcfiledir}/${PRELTATRACE_PC_UP}")
endif()
foreach(dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(PRELTATRACE_PC_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(PRELTATRACE_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
# On Windows the import library by its path: with -static, -lPreltaTrace
# would find PreltaTrace.lib (the MSVC hosts' import library of the C
# functions alone) before libPreltaTrace.dll.a.
if(WIN32)
  set(PRELTATRACE_PC_LIBS "\${libdir}/libPreltaTrace.dll.a")
else()
  set(PRELTATRACE_PC_LIBS "-L\${libdir} -lPreltaTrace")
endif()
configure_file(cmake/preltatrace.pc.in ${CMAKE_CURRENT_BINARY_DIR}/preltatrace.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/preltatrace.pc DESTINATION ${PRELTATRACE_PC_DIR}
  COMPONENT development)
