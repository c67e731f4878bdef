# The Debian packages of the install components, named and laid out as
# Debian names and lays out a shared library:
#   libpreltatrace1     the library with its SONAME link (component runtime)
#   libpreltatrace-dev  headers, the unversioned link, the CMake and
#                       pkg-config files (component development)
#   preltatrace-check   the check tool (component check), apart from the
#                       library so that two library versions can be installed
# Each carries the copyright file and the compressed changelog Debian asks
# for in /usr/share/doc/<package>/.
set(PRELTATRACE_DEBIAN_MAINTAINER "${PRELTATRACE_VENDOR} <preltatrace@corvane.com>"
  CACHE STRING "The Maintainer field of the Debian packages")
set(PRELTATRACE_DEBIAN_RELEASE 1)
set(PRELTATRACE_DEBIAN_VERSION "${PROJECT_VERSION}-${PRELTATRACE_DEBIAN_RELEASE}")
set(PRELTATRACE_DEBIAN_RUNTIME libpreltatrace${PROJECT_VERSION_MAJOR})
set(PRELTATRACE_DEBIAN_DEVELOPMENT libpreltatrace-dev)
set(PRELTATRACE_DEBIAN_CHECK preltatrace-check)
set(PRELTATRACE_DEBIAN_COMPONENTS runtime development)
if(TARGET preltatrace-check)
  list(APPEND PRELTATRACE_DEBIAN_COMPONENTS check)
endif()

set(CPACK_GENERATOR DEB)
# CPack puts the project's summary before each package's description unless
# it is CPack's own default; each package here has a summary line of its own.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CPACK_PACKAGE_NAME} built using CMake")
set(CPACK_DEB_COMPONENT_INSTALL ON)
# Every install component becomes a package; one that is not named here
# gets CPack's name preltatrace-<component>, and no copyright file, which
# lintian reports as an error.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${PRELTATRACE_DEBIAN_RELEASE})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PRELTATRACE_DEBIAN_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# The long description: each line is indented by CPack, "." is an empty line.
set(PRELTATRACE_DEBIAN_ABOUT
  "PreltaTrace writes the records a program hands it, filtered by a level from
the program's RunInfo.ini, one timestamped line each, into plain text files
that it switches every 3000 records.
.")

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${PRELTATRACE_DEBIAN_RUNTIME})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# ldconfig runs through the trigger, as Debian asks of a shared library.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/debian/triggers)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
  "trace library: level-filtered, timestamped records in text files
${PRELTATRACE_DEBIAN_ABOUT}
This package holds the shared library.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME ${PRELTATRACE_DEBIAN_DEVELOPMENT})
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS
  "${PRELTATRACE_DEBIAN_RUNTIME} (= ${PRELTATRACE_DEBIAN_VERSION})")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
  "trace library: level-filtered, timestamped records - development files
${PRELTATRACE_DEBIAN_ABOUT}
This package holds the headers, the CMake package and the pkg-config file.")

set(CPACK_DEBIAN_CHECK_PACKAGE_NAME ${PRELTATRACE_DEBIAN_CHECK})
set(CPACK_DEBIAN_CHECK_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_CHECK_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_CHECK_DESCRIPTION
  "trace library: says where a program's trace goes and why nothing is written
${PRELTATRACE_DEBIAN_ABOUT}
This package holds preltatrace-check, which reports for a program which
RunInfo.ini it reads, the level and trace file that gives, and what keeps
records from being written.")

# The changelog's date is the build's, or SOURCE_DATE_EPOCH's when it is set.
string(TIMESTAMP PRELTATRACE_DEBIAN_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(debian_doc ${CMAKE_CURRENT_BINARY_DIR}/debian)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${debian_doc}/changelog @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/copyright.in ${debian_doc}/copyright @ONLY)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
# Debian's copyright format: the licence text indented, empty lines as " .".
string(REGEX REPLACE "\n\n" "\n.\n" licence "${licence}")
string(REGEX REPLACE "\n([^\n])" "\n \\1" licence "${licence}")
file(APPEND ${debian_doc}/copyright " ${licence}")
find_program(PRELTATRACE_GZIP gzip REQUIRED)
execute_process(COMMAND ${PRELTATRACE_GZIP} -9nf ${debian_doc}/changelog COMMAND_ERROR_IS_FATAL ANY)
foreach(component ${PRELTATRACE_DEBIAN_COMPONENTS})
  string(TOUPPER ${component} upper)
  set(doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/${PRELTATRACE_DEBIAN_${upper}})
  install(FILES ${debian_doc}/copyright DESTINATION ${doc_dir} COMPONENT ${component})
  install(FILES ${debian_doc}/changelog.gz DESTINATION ${doc_dir} COMPONENT ${component}
    RENAME changelog.Debian.gz)
endforeach()
