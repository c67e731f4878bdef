# The release packages, made by CPack from the install rules (scripts/package.sh):
#   Windows  PreltaTrace-<version>-win64.zip or -win32.zip: everything the
#            install rules install, under one top folder.
#   Linux    with PRELTATRACE_DEBIAN_PACKAGES, the Debian packages of the two
#            install components: libpreltatrace1 (runtime) and
#            libpreltatrace-dev (development). Configure with
#            -DCMAKE_INSTALL_PREFIX=/usr for Debian's multiarch library folder.
set(CPACK_PACKAGE_NAME PreltaTrace)
set(CPACK_PACKAGE_VENDOR "${PRELTATRACE_VENDOR}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_RESOURCE_FILE_README "${PROJECT_SOURCE_DIR}/README.md")

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_SYSTEM_NAME win64)
  else()
    set(CPACK_SYSTEM_NAME win32)
  endif()
  set(CPACK_PACKAGE_FILE_NAME "PreltaTrace-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME}")
elseif(PRELTATRACE_DEBIAN_PACKAGES)
  include(${CMAKE_CURRENT_LIST_DIR}/DebianPackages.cmake)
else()
  set(CPACK_GENERATOR TGZ)
endif()

include(CPack)
