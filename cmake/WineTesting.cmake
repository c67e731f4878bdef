# What the tests need when they are cross-built for Windows and run under Wine.

# GoogleTest, built from the sources Debian's libgtest-dev ships, with the
# cross compiler (the installed libraries are for the build machine). Its
# build defines GTest::gtest and GTest::gtest_main.
set(PRELTATRACE_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${PRELTATRACE_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# Makes every test of the calling folder wait for one start of Wine in the
# build's private prefix: the first start of a new prefix takes seconds, and
# later starts reuse what it set up. The prefix's wineserver is kept running
# for the whole run and stopped at its end: left to itself it exits a few
# seconds after its last program, and a program that starts just then fails
# with "wine client error: recvmsg: Connection reset by peer". (The server
# and the services that start with the prefix then outlive the set-up, so
# they get none of ctest's output, which it would wait for.) Tests listed
# from their executables when ctest starts are not known here: they ask for
# the fixture "wine" themselves.
function(preltatrace_tests_start_wine_once)
  set(run ${CMAKE_CROSSCOMPILING_EMULATOR})
  add_test(NAME wine_prefix
    COMMAND sh -c "{ \"${run}\" wineserver -p300 && \"${run}\" wineboot -i; } </dev/null >/dev/null 2>&1")
  set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine)
  # (A server that has already gone leaves nothing to stop.)
  add_test(NAME wine_server_stop COMMAND sh -c "\"${run}\" wineserver -k || true")
  set_tests_properties(wine_server_stop PROPERTIES FIXTURES_CLEANUP wine)
  get_property(tests DIRECTORY PROPERTY TESTS)
  list(REMOVE_ITEM tests wine_prefix wine_server_stop)
  if(tests)
    set_tests_properties(${tests} PROPERTIES FIXTURES_REQUIRED wine)
  endif()
endfunction()
