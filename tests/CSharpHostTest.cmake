# Builds the C# example host (examples/csharp) with Mono's compiler, runs it
# against the shared library, and checks its trace file byte for byte: the
# sample text beyond every ANSI code page, through the UTF-16 and the UTF-8
# function, in a file named in UTF-16. Run with cmake -P and:
#   MCS, MONO    Mono's compiler and runtime
#   SOURCE_DIR   the examples/csharp folder
#   LIBRARY_DIR  the folder of libPreltaTrace.so
#   WORK_DIR     a folder of the test's own
cmake_minimum_required(VERSION 3.20)

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/data)
execute_process(
  COMMAND ${MCS} -nologo -warnaserror -out:${WORK_DIR}/csharp_host.exe
          ${SOURCE_DIR}/Program.cs ${SOURCE_DIR}/PreltaTrace.cs
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "mcs failed:\n${output}")
endif()

set(trace_file "${WORK_DIR}/Łódź_0.txt")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env XDG_DATA_HOME=${WORK_DIR}/data LD_LIBRARY_PATH=${LIBRARY_DIR}
          ${MONO} ${WORK_DIR}/csharp_host.exe ${trace_file}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the C# host failed (${result}):\n${output}")
endif()
if(NOT output STREQUAL "level 3, tracing to ${trace_file}\n")
  message(FATAL_ERROR "the C# host printed:\n${output}")
endif()

# Two lines, each after a time stamp of 21 bytes; matched in hex, two digits
# a byte (CMake's regular expressions have no counted repeats).
string(REPEAT "[0-9a-f][0-9a-f]" 19 timestamp_inside)
set(timestamp "5b${timestamp_inside}5d")
string(HEX " WARN CS Program.cs(line " line_start)
string(HEX "):  Łódź 東京 Ω ✓ 𝄞\n" line_end)
set(line "${timestamp}${line_start}(3[0-9])+${line_end}")
if(NOT EXISTS ${trace_file})
  message(FATAL_ERROR "no file ${trace_file}")
endif()
file(READ ${trace_file} written HEX)
if(NOT written MATCHES "^${line}${line}$")
  file(READ ${trace_file} text)
  message(FATAL_ERROR "${trace_file} holds:\n${text}")
endif()
message(STATUS "C# host: two lines as expected in ${trace_file}")
