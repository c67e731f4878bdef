# Runs what a MinGW-w64 build makes under Wine; included by the toolchain
# files. Every build folder of the checkout shares one Wine prefix, in
# PRELTATRACE_WINE_DIR (default: .wine/ at the top of the checkout): a prefix
# takes about 700 MB, and one per build folder fills a disk. <build>/wine/run
# runs a program there, quietly and with a home folder of the prefix's own:
# Wine links the prefix's Desktop and Documents to the home folder and writes
# menu entries into it, so the real home and ~/.wine stay untouched. Mono,
# Gecko and the menu builder are not wanted. Wine takes the ANSI code page
# from the locale: C.UTF-8 fixes it at 1252, whatever the caller's locale, so
# that the folder-name tests see the same code page on every machine.
#
# A ctest run holds the prefix from its start to its end (WineTesting.cmake),
# because its tests share the prefix's application-data folder; a program run
# with "run --turn" waits for such a run to end and holds the prefix while it
# runs.
get_filename_component(PRELTATRACE_CHECKOUT_WINE_DIR ${CMAKE_CURRENT_LIST_DIR}/../.wine ABSOLUTE)
set(PRELTATRACE_WINE_DIR ${PRELTATRACE_CHECKOUT_WINE_DIR} CACHE PATH
    "Folder of the Wine prefix shared by the checkout's Windows builds")

get_property(PRELTATRACE_IN_TRY_COMPILE GLOBAL PROPERTY IN_TRY_COMPILE)
if(NOT PRELTATRACE_IN_TRY_COMPILE)
  set(PRELTATRACE_WINE_RUN ${CMAKE_BINARY_DIR}/wine/run)
  file(WRITE ${PRELTATRACE_WINE_RUN} "#!/bin/sh
# Runs a Windows program under Wine in the checkout's Wine prefix,
# ${PRELTATRACE_WINE_DIR}/prefix, which every Windows build folder shares.
#   run PROGRAM [ARGUMENTS]     runs PROGRAM
#   run wineserver [ARGUMENTS]  runs that prefix's wineserver
#   run --turn PROGRAM [...]    waits until no test run holds the prefix
#                               (at most 20 minutes, then exits 75), then
#                               runs PROGRAM holding it
# PRELTATRACE_WINE_DIR in the environment names another folder for the prefix.
wine_dir=\"\${PRELTATRACE_WINE_DIR:-${PRELTATRACE_WINE_DIR}}\"
")
  file(APPEND ${PRELTATRACE_WINE_RUN} [=[
mkdir -p "$wine_dir/home"
export WINEPREFIX="$wine_dir/prefix" HOME="$wine_dir/home" WINEDEBUG=-all LC_ALL=C.UTF-8
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe=d"
if [ "$1" = --turn ]; then
  shift
  # The lock's descriptor goes on to the wineserver that the program starts,
  # which keeps it until it exits.
  exec flock -E 75 -w 1200 "$wine_dir/lock" "$0" "$@"
fi
[ "$1" = wineserver ] && exec "$@"

# The first start of a new prefix sets it up and talks about it ("wine:
# created the configuration directory", "rundll32.exe ... c0000135" without
# the 32-bit loader), none of which concerns the program. The set-up runs
# apart, its report kept in setup.log and shown only when it fails, so the
# program's own output and errors reach the caller untouched. Its lock is
# not handed on to the wineserver, which outlives the set-up.
ready="$WINEPREFIX/.set-up"
if [ ! -e "$ready" ]; then
  exec 8>"$wine_dir/setup.lock"
  flock 8
  if [ ! -e "$ready" ]; then
    echo "run: setting up the Wine prefix $WINEPREFIX (once)" >&2
    if ! wine wineboot -i 8>&- </dev/null >"$wine_dir/setup.log" 2>&1; then
      cat "$wine_dir/setup.log" >&2
      echo "run: the set-up of $WINEPREFIX failed (report: $wine_dir/setup.log)" >&2
      exit 1
    fi
    touch "$ready"
  fi
  exec 8>&-
fi
# On a busy machine Wine now and then fails to start a program at all
# ("ShellExecuteEx failed: Internal error", or "wine client error" from a
# server that was going), and a moment later starts it. Such a start is
# tried again, twice at most. The program's errors are kept
# until it ends, to look for that message, and then passed on; a run that is
# stopped passes them on too.
errors="$(mktemp)"
trap 'cat "$errors" >&2; rm -f "$errors"; exit 143' TERM INT
for try in 1 2 3; do
  wine "$@" 2>"$errors"
  status=$?
  [ "$status" -ne 0 ] &&
    grep -q -e "^ShellExecuteEx failed: Internal error" -e "^wine client error:" "$errors" || break
  [ "$try" -lt 3 ] && sleep 1
done
cat "$errors" >&2
rm -f "$errors"
exit "$status"
]=])
  file(CHMOD ${PRELTATRACE_WINE_RUN} PERMISSIONS
       OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PRELTATRACE_WINE_RUN})
endif()
