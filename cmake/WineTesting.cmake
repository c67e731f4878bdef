# What the tests need when they are cross-built for Windows and run under Wine.

# GoogleTest, built from the sources Debian's libgtest-dev ships, with the
# cross compiler (the installed libraries are for the build machine). Its
# build defines GTest::gtest and GTest::gtest_main.
set(PRELTATRACE_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${PRELTATRACE_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# Makes every test of the calling folder wait for one start of Wine in the
# checkout's shared prefix (cmake/WineTestRun.sh): the first start of a new
# prefix takes seconds, and later starts reuse what it set up. The prefix's
# wineserver runs for the whole ctest run and is stopped at its end; a second
# run, from this build folder or another, waits for it. Tests listed from
# their executables when ctest starts are not known here: they ask for the
# fixture "wine" themselves.
function(preltatrace_tests_start_wine_once)
  set(session sh ${PROJECT_SOURCE_DIR}/cmake/WineTestRun.sh)
  set(hold ${CMAKE_CROSSCOMPILING_EMULATOR} ${PRELTATRACE_WINE_DIR} ${CMAKE_BINARY_DIR})
  add_test(NAME wine_prefix COMMAND ${session} start ${hold})
  set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine TIMEOUT 1300)
  add_test(NAME wine_server_stop COMMAND ${session} stop ${hold})
  set_tests_properties(wine_server_stop PROPERTIES FIXTURES_CLEANUP wine)
  get_property(tests DIRECTORY PROPERTY TESTS)
  list(REMOVE_ITEM tests wine_prefix wine_server_stop)
  if(tests)
    set_tests_properties(${tests} PROPERTIES FIXTURES_REQUIRED wine)
  endif()
endfunction()
