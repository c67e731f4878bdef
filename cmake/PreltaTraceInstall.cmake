# What `cmake --install` puts into a prefix for hosts: the shared library
# (with its import library on Windows), the public headers in their own
# folder, a CMake package for find_package, a pkg-config file, and the
# preltatrace-check tool (beside the DLL on Windows). The object
# library PreltaTraceCore is internal and is not installed.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(PRELTATRACE_HEADER_DIR ${CMAKE_INSTALL_INCLUDEDIR}/PreltaTrace)
set(PRELTATRACE_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/PreltaTrace)

# Hosts write #include "PreltaTrace.h"; the headers' own folder keeps the
# generic name TraceMutex.h out of the prefix's shared include folder.
target_include_directories(PreltaTrace PUBLIC $<INSTALL_INTERFACE:${PRELTATRACE_HEADER_DIR}>)

install(TARGETS PreltaTrace EXPORT PreltaTraceTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
if(TARGET preltatrace-check)
  install(TARGETS preltatrace-check RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(FILES
  include/PreltaTrace.h
  include/PreltaTraceC.h
  include/PreltaTraceExport.h
  include/PreltaTraceMacros.h
  include/TraceMutex.h
  DESTINATION ${PRELTATRACE_HEADER_DIR})
if(WIN32)
  # The DLL's C exports, from which an MSVC host makes its import library.
  install(FILES src/PreltaTrace.def DESTINATION ${CMAKE_INSTALL_LIBDIR})
endif()

install(EXPORT PreltaTraceTargets
  NAMESPACE PreltaTrace::
  FILE PreltaTraceTargets.cmake
  DESTINATION ${PRELTATRACE_CMAKE_DIR})
configure_package_config_file(cmake/PreltaTraceConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/PreltaTraceConfig.cmake
  INSTALL_DESTINATION ${PRELTATRACE_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/PreltaTraceConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${CMAKE_CURRENT_BINARY_DIR}/PreltaTraceConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/PreltaTraceConfigVersion.cmake
  DESTINATION ${PRELTATRACE_CMAKE_DIR})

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
configure_file(cmake/preltatrace.pc.in ${CMAKE_CURRENT_BINARY_DIR}/preltatrace.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/preltatrace.pc DESTINATION ${PRELTATRACE_PC_DIR})
