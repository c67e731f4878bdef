# The table of [TraceSet]'s keys in docs/configuration.md is the one that
# preltatrace-check --keys prints from the library's own key table, so that a
# key added to the library cannot be missing from the page.
#   cmake -DCHECK_TOOL=<preltatrace-check> -DDOCUMENT=<configuration.md> -P KeyTableTest.cmake
execute_process(COMMAND ${CHECK_TOOL} --keys OUTPUT_VARIABLE printed RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "preltatrace-check --keys failed: ${result}")
endif()
string(REPLACE "\r\n" "\n" printed "${printed}")
file(READ ${DOCUMENT} page)
string(REGEX MATCH "<!-- key-table:[^\n]*-->\n(.*)<!-- key-table end -->" found "${page}")
if(NOT found)
  message(FATAL_ERROR "${DOCUMENT} has no key table between its key-table markers")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL printed)
  message(FATAL_ERROR "the key table of ${DOCUMENT} differs from what preltatrace-check --keys "
                      "prints; put this between its markers:\n${printed}")
endif()
