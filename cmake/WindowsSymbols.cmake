# The Windows DLL's symbols, kept apart from the DLL that ships:
#   PreltaTrace.pdb         public symbols, for WinDbg and Visual Studio; GNU
#                           ld writes it, and the DLL's CodeView record names
#                           it with its GUID and age.
#   PreltaTrace.dll.debug   the DWARF debugging information (functions, source
#                           lines, types), for gdb and addr2line; the
#                           installed DLL names it in its .gnu_debuglink
#                           section.
# The library is compiled with -g in every configuration so that a Release
# DLL has symbols to keep. The DLL in the build folder keeps them inside;
# `cmake --install` strips the installed DLL and puts both files under debug/.
target_compile_options(PreltaTraceCore PRIVATE -g)
target_link_options(PreltaTrace PRIVATE -g "LINKER:--pdb=")
set(PRELTATRACE_SYMBOL_DIR debug)

install(FILES $<TARGET_FILE_DIR:PreltaTrace>/PreltaTrace.pdb
  DESTINATION ${PRELTATRACE_SYMBOL_DIR} COMPONENT runtime)
install(CODE "
  set(dll \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/PreltaTrace.dll\")
  set(debug \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${PRELTATRACE_SYMBOL_DIR}/PreltaTrace.dll.debug\")
  message(STATUS \"Symbols apart: \${debug}\")
  execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --only-keep-debug \"\${dll}\" \"\${debug}\"
                  COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --strip-all \"--add-gnu-debuglink=\${debug}\" \"\${dll}\"
                  COMMAND_ERROR_IS_FATAL ANY)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${debug}\")
" COMPONENT runtime)
if(TARGET preltatrace-check)
  # The check tool is built from the same objects, so it has their DWARF
  # too; it ships stripped, and its symbols are not kept.
  install(CODE "
    execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --strip-all
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/preltatrace-check.exe\"
      COMMAND_ERROR_IS_FATAL ANY)
  " COMPONENT check)
endif()
