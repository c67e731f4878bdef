# The Windows binaries of a build, as the release check reads them: the DLL
# exports exactly the public interface, the check tool nothing; both import
# system DLLs only, link no winpthreads and carry the stack protector.
# Run with cmake -P and:
#   DLL, TOOL       the built PreltaTrace.dll and preltatrace-check.exe
#   OBJDUMP, NM     the toolchain's objdump and nm
cmake_minimum_required(VERSION 3.21)
include(${CMAKE_CURRENT_LIST_DIR}/../install/HostChecks.cmake)

dll_exports(${OBJDUMP} ${DLL} symbols entries)
expect_exports(${symbols})
expect_no_exports(${OBJDUMP} ${TOOL})
foreach(binary ${DLL} ${TOOL})
  expect_system_imports(${OBJDUMP} ${binary})
  expect_own_runtime(${NM} ${binary})
endforeach()
message(STATUS "the DLL exports the public interface, the tool nothing; no winpthreads")
