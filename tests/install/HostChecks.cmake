# What the tests of installed and packaged libraries share: running
# commands, the export list, the .def file, the host of the MSVC ABI and
# preltatrace-check.
# Included by ConsumeInstalled.cmake and by the package checks.

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output
                  ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "failed (${result}): ${command}\n${output}")
  endif()
  set(run_output "${output}" PARENT_SCOPE)
endfunction()

function(run_host)
  run(${ARGN})
  string(STRIP "${run_output}" output)
  message(STATUS "host: ${output}")
endfunction()

# The library exports the public members of CPreltaTrace (their mangled
# names, the same on every platform of the GCC ABI) and these C functions, and
# nothing else: no private member, no data but the public constant.
set(c_functions
  prelta_instance prelta_destroy prelta_traceout prelta_traceout_n
  prelta_get_trace_level prelta_set_trace_level
  prelta_get_out_file_path prelta_set_out_file_path
  prelta_traceout_utf16 prelta_traceout_utf16_n prelta_traceout_utf8 prelta_traceout_utf8_n
  prelta_get_out_file_path_utf16 prelta_set_out_file_path_utf16)
list(SORT c_functions)
set(string_type "NSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE")
set(class_members
  _ZN12CPreltaTrace21FILE_MAX_RECORD_COUNTE
  _ZN12CPreltaTrace8instanceERK${string_type}
  _ZN12CPreltaTrace7destroyEv
  _ZN12CPreltaTrace8TraceoutEiRK${string_type}S7_iS7_
  _ZN12CPreltaTrace13GetTraceLevelEv
  _ZN12CPreltaTrace13SetTraceLevelEi
  _ZN12CPreltaTrace14GetOutFilePathB5cxx11Ev
  _ZN12CPreltaTrace14SetOutFilePathERK${string_type}
  # The Unicode members, for hosts built as C++17.
  _ZN12CPreltaTrace8TraceoutEiSt17basic_string_viewIDsSt11char_traitsIDsEES3_iS3_
  _ZN12CPreltaTrace12TraceoutUtf8EiSt17basic_string_viewIcSt11char_traitsIcEES3_iS3_
  _ZN12CPreltaTrace19GetOutFilePathUtf16B5cxx11Ev
  _ZN12CPreltaTrace14SetOutFilePathESt17basic_string_viewIDsSt11char_traitsIDsEE)
list(SORT class_members)
function(expect_exports)
  set(c_exports)
  set(member_exports)
  set(others)
  foreach(symbol ${ARGN})
    # (AddressSanitizer adds an __odr_asan. twin of each exported variable.)
    string(REGEX REPLACE "^__odr_asan\\." "" symbol "${symbol}")
    if(symbol MATCHES "^_ZNK?12CPreltaTrace")
      list(APPEND member_exports ${symbol})
    elseif(symbol MATCHES "^prelta_")
      list(APPEND c_exports ${symbol})
    else()
      list(APPEND others ${symbol})
    endif()
  endforeach()
  list(SORT c_exports)
  list(REMOVE_DUPLICATES member_exports)
  list(SORT member_exports)
  if(others OR NOT c_exports STREQUAL c_functions OR NOT member_exports STREQUAL class_members)
    message(FATAL_ERROR "exported C functions: ${c_exports}\nexpected: ${c_functions}\n"
                        "exported members: ${member_exports}\nexpected: ${class_members}\n"
                        "exported besides: ${others}")
  endif()
endfunction()

# An executable of a DLL's toolchain exports nothing: objdump -p shows no
# export table.
function(expect_no_exports objdump executable)
  run(${objdump} -p ${executable})
  if(run_output MATCHES "Ordinal/Name Pointer")
    message(FATAL_ERROR "${executable} exports names:\n${run_output}")
  endif()
endfunction()

# What the symbols of a Windows binary (its DWARF file, or the unstripped
# build) say of the runtime linked into it: no winpthreads (whose threads,
# events and licence a host would carry), only the few threading calls that
# src/platform/win32/ThreadRuntimeWin32.cpp makes on Win32 itself; and the
# stack protector, whose failure handler the hardened functions call.
set(runtime_threading_calls
  pthread_getspecific pthread_key_create pthread_mutex_destroy pthread_mutex_init
  pthread_mutex_lock pthread_mutex_unlock pthread_once pthread_setspecific)
function(expect_own_runtime nm binary)
  run(${nm} ${binary})
  string(REGEX MATCHALL "[^\n]+" symbol_lines "${run_output}")
  set(threading)
  set(protected FALSE)
  foreach(symbol_line ${symbol_lines})
    string(REGEX REPLACE "^.* " "" symbol "${symbol_line}")
    string(REGEX REPLACE "^_" "" bare "${symbol}")
    if(bare MATCHES "pthread|^sched_|winpthread")
      list(APPEND threading ${bare})
    endif()
    if(symbol MATCHES "^_?__stack_chk_fail$")
      set(protected TRUE)
    endif()
  endforeach()
  list(REMOVE_DUPLICATES threading)
  list(SORT threading)
  if(NOT threading STREQUAL runtime_threading_calls)
    message(FATAL_ERROR "${binary}: threading symbols ${threading}\n"
                        "expected only the library's own: ${runtime_threading_calls}")
  endif()
  if(NOT protected)
    message(FATAL_ERROR "${binary}: no __stack_chk_fail, built without the stack protector")
  endif()
endfunction()

# A Windows binary imports system DLLs only: none of the GCC runtime's
# (libstdc++-6, libgcc_s_*, libssp-0) nor winpthreads' libwinpthread-1.
function(expect_system_imports objdump binary)
  run(${objdump} -p ${binary})
  string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${run_output}")
  foreach(import ${imports})
    if(import MATCHES "lib(stdc\\+\\+|gcc|ssp|winpthread)")
      message(FATAL_ERROR "${binary} needs a runtime DLL: ${imports}")
    endif()
  endforeach()
  message(STATUS "${binary} imports: ${imports}")
endfunction()

# The names a shared object exports, as nm lists its defined dynamic symbols.
function(shared_object_exports nm library names_out)
  run(${nm} -D --defined-only ${library})
  string(REGEX MATCHALL "[^\n]+" symbol_lines "${run_output}")
  set(symbols)
  foreach(symbol_line ${symbol_lines})
    string(REGEX REPLACE "^.* " "" symbol "${symbol_line}")
    list(APPEND symbols ${symbol})
  endforeach()
  set(${names_out} ${symbols} PARENT_SCOPE)
endfunction()

# The names a DLL's export table lists, from the lines "\t[   3] name" that
# follow "[Ordinal/Name Pointer] Table" in objdump -p's output; the lines
# themselves go to entries_out, the whole output to run_output.
function(dll_exports objdump dll names_out entries_out)
  run(${objdump} -p ${dll})
  string(REGEX REPLACE "^.*\\[Ordinal/Name Pointer\\] Table" "" name_table "${run_output}")
  string(REGEX MATCHALL "\t\\[ *[0-9]+\\] [^\n]+" entries "${name_table}")
  set(symbols)
  foreach(entry ${entries})
    string(REGEX REPLACE "^\t\\[ *[0-9]+\\] " "" symbol "${entry}")
    list(APPEND symbols ${symbol})
  endforeach()
  set(${names_out} ${symbols} PARENT_SCOPE)
  set(${entries_out} "${entries}" PARENT_SCOPE)
  set(run_output "${run_output}" PARENT_SCOPE)
endfunction()

# The .def file that an MSVC host makes its import library from names them all.
function(expect_def_file def)
  file(STRINGS ${def} lines REGEX "^[ \t]+prelta_")
  string(REGEX REPLACE "[ \t]+" "" listed "${lines}")
  list(SORT listed)
  if(NOT listed STREQUAL c_functions)
    message(FATAL_ERROR "${def} lists: ${listed}\nexpected: ${c_functions}")
  endif()
endfunction()

# Hex of text, for comparing files that hold NUL bytes.
function(hex_of text out)
  string(HEX "${text}" hex)
  set(${out} "${hex}" PARENT_SCOPE)
endfunction()

# msvc-host/msvc_host.c as an MSVC host builds it: compiled with clang-cl
# against the installed PreltaTraceC.h, linked with lld-link through an
# import library. No MSVC C runtime or Windows SDK is at hand, so the host
# calls only the trace library and kernel32.
#   build_and_run_msvc_abi_host(PREFIX dir WORK_DIR dir WINE command...
#                               [MACHINE x64|x86] [IMPORT_LIBRARY lib])
# PREFIX holds bin/PreltaTrace.dll, include/ and lib/PreltaTrace.def. Without
# IMPORT_LIBRARY the import library is made from the .def by llvm-dlltool,
# the stand-in here for `lib /def`.
function(build_and_run_msvc_abi_host)
  cmake_parse_arguments(PARSE_ARGV 0 HOST "" "PREFIX;WORK_DIR;MACHINE;IMPORT_LIBRARY" "WINE")
  # Debian keeps the unversioned names of each LLVM in /usr/lib/llvm-<major>/bin.
  file(GLOB llvm_folders /usr/lib/llvm-*/bin)
  find_program(CLANG_CL NAMES clang-cl PATHS ${llvm_folders})
  find_program(LLD_LINK NAMES lld-link PATHS ${llvm_folders})
  find_program(LLVM_DLLTOOL NAMES llvm-dlltool PATHS ${llvm_folders})
  if(NOT CLANG_CL OR NOT LLD_LINK OR NOT LLVM_DLLTOOL)
    if("$ENV{CI}" STREQUAL "true")
      message(FATAL_ERROR "CI needs clang-cl, lld-link and llvm-dlltool for the MSVC-ABI host")
    endif()
    message("MSVC-ABI host skipped: clang-cl, lld-link or llvm-dlltool is not installed")
    return()
  endif()
  # 32-bit kernel32 functions are __stdcall, decorated with the size of their
  # arguments; -k leaves the decoration out of the names they are imported by.
  if(HOST_MACHINE STREQUAL "x86")
    set(dlltool_machine i386)
    set(target i686-pc-windows-msvc)
    set(kernel32 kernel32-x86.def -k)
    # Built as a project whose default convention is __stdcall (/Gz): the
    # header's __cdecl keeps the C functions' names undecorated, as the
    # import library has them.
    set(convention /Gz)
  else()
    set(HOST_MACHINE x64)
    set(dlltool_machine i386:x86-64)
    set(target x86_64-pc-windows-msvc)
    set(kernel32 kernel32.def)
    set(convention)
  endif()
  set(source ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/msvc-host)
  set(build ${HOST_WORK_DIR}/msvc-host)
  file(REMOVE_RECURSE ${build})
  file(MAKE_DIRECTORY ${build})
  if(NOT HOST_IMPORT_LIBRARY)
    set(HOST_IMPORT_LIBRARY ${build}/PreltaTrace.lib)
    run(${LLVM_DLLTOOL} -m ${dlltool_machine} -d ${HOST_PREFIX}/lib/PreltaTrace.def
        -l ${HOST_IMPORT_LIBRARY})
  endif()
  list(POP_FRONT kernel32 kernel32_def)
  run(${LLVM_DLLTOOL} -m ${dlltool_machine} -d ${source}/${kernel32_def} ${kernel32}
      -l ${build}/kernel32.lib)
  # Compiled from its own folder, so that __FILE__ is the bare file name.
  execute_process(
    COMMAND ${CLANG_CL} --target=${target} /nologo /c /W4 /WX /GS- ${convention}
            /I${HOST_PREFIX}/include/PreltaTrace msvc_host.c /Fo${build}/msvc_host.obj
    WORKING_DIRECTORY ${source} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "clang-cl failed:\n${output}")
  endif()
  run(${LLD_LINK} /nologo /machine:${HOST_MACHINE} /entry:HostMain /subsystem:console
      /nodefaultlib ${build}/msvc_host.obj ${HOST_IMPORT_LIBRARY} ${build}/kernel32.lib
      /out:${build}/msvc_host.exe)
  file(COPY ${HOST_PREFIX}/bin/PreltaTrace.dll DESTINATION ${build})
  execute_process(COMMAND ${HOST_WINE} ${build}/msvc_host.exe WORKING_DIRECTORY ${build}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "msvc_host.exe failed (${result}):\n${output}")
  endif()
  # Four lines with CR LF, the second's text holding a NUL byte, the last two
  # "Łódź 𝄞" in code page 1252 (from UTF-16 and from UTF-8); then one line in
  # the file named in UTF-16. Matched in hex, two digits a byte, after a
  # timestamp of 21 bytes each. (CMake's regular expressions have no counted
  # repeats.)
  string(REPEAT "[0-9a-f][0-9a-f]" 19 timestamp_inside)
  set(timestamp "5b${timestamp_inside}5d")
  hex_of(" WARN MSVC msvc_host.c(line " warn_start)
  hex_of("):  from a host of the MSVC ABI\r\n" warn_end)
  hex_of(" CRIT MSVC host.c(line 7):  a" crit_start)
  hex_of("b\r\n" crit_end)
  hex_of(" ERRO MSVC host16.c(line 8):  ?" utf16_start)
  hex_of(" ERRO MSVC host8.c(line 9):  ?" utf8_start)
  hex_of("d? ??\r\n" lodz_end)
  set(lodz_1252 "f3${lodz_end}")
  set(expected
      "^${timestamp}${warn_start}(3[0-9])+${warn_end}${timestamp}${crit_start}00${crit_end}"
      "${timestamp}${utf16_start}${lodz_1252}${timestamp}${utf8_start}${lodz_1252}$")
  string(CONCAT expected ${expected})
  file(READ ${build}/msvc_host_trace.txt written HEX)
  if(NOT written MATCHES "${expected}")
    file(READ ${build}/msvc_host_trace.txt text)
    message(FATAL_ERROR "msvc_host_trace.txt holds:\n${text}")
  endif()
  set(wide_named "${build}/msvc_host_Łódź.txt")
  hex_of(" ERRO MSVC host16.c(line 10):  ?\r\n" wide_line)
  if(NOT EXISTS ${wide_named})
    message(FATAL_ERROR "no file ${wide_named}")
  endif()
  file(READ ${wide_named} written HEX)
  if(NOT written MATCHES "^${timestamp}${wide_line}$")
    file(READ ${wide_named} text)
    message(FATAL_ERROR "${wide_named} holds:\n${text}")
  endif()
  message(STATUS "MSVC-ABI host: the lines as expected in ${build}/msvc_host_trace.txt and ${wide_named}")
endfunction()

# The installed preltatrace-check, run on a host that has just written its
# trace file, says that the host writes and exits 0.
function(expect_check_says_written)
  run(${ARGN})
  if(NOT run_output MATCHES "result: the host writes levels 1 to 3")
    message(FATAL_ERROR "preltatrace-check said:\n${run_output}")
  endif()
  message(STATUS "preltatrace-check: the host writes")
endfunction()
