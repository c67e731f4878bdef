#!/bin/sh
# A ctest run's hold on the checkout's Wine prefix (cmake/WineRun.cmake),
# which every Windows build folder shares. The tests of a run share the
# prefix's application-data folder, so two runs take turns: "start" waits up
# to 20 minutes for the run that holds the prefix to end, then starts the
# prefix's wineserver for this run and sets the prefix up; "stop" stops that
# server, and with it the hold, when this run holds the prefix.
# Usage: WineTestRun.sh start|stop RUN_SCRIPT WINE_DIR RUN_NAME
set -u
action=$1 run=$2 wine_dir=$3 name=$4
if [ -z "$wine_dir" ]; then
  echo "WineTestRun.sh: no folder of the Wine prefix given" >&2
  exit 2
fi
holder="$wine_dir/holder"

# The server is kept running for the whole run: left to itself it exits a few
# seconds after its last program, and a program that starts just then fails
# with "wine client error: recvmsg: Connection reset by peer". It is started
# by "run --turn", so it keeps the prefix's lock until it stops. Server and
# set-up get none of ctest's output: the server and the services that start
# with the prefix outlive this script, and ctest would wait for them.
start() {
  mkdir -p "$wine_dir"
  # A prefix that is not there yet (a new checkout whose tests were listed
  # before, a prefix removed by hand) is set up first, as the first program
  # run in it would set it up: the server cannot start without it.
  if ! "$run" wineboot -i </dev/null >/dev/null 2>&1; then
    echo "cannot set up the Wine prefix $wine_dir/prefix (report: $wine_dir/setup.log)"
    exit 1
  fi
  tries=0
  while :; do
    "$run" --turn wineserver -p300 </dev/null >/dev/null 2>&1
    case $? in
      0) break ;;
      75) echo "the Wine prefix in $wine_dir is still held by the test run of $(cat "$holder" 2>/dev/null)"
         exit 1 ;;
    esac
    # Any other failure (2: a server is running already): the server of a program run outside a test run is still there; it
    # exits a few seconds after that program.
    tries=$((tries + 1))
    if [ $tries -ge 20 ]; then
      echo "cannot start the wineserver of $wine_dir/prefix"
      exit 1
    fi
    "$run" wineserver -w
  done
  echo "$name" >"$holder"
  "$run" wineboot -i </dev/null >/dev/null 2>&1
}

stop() {
  [ "$(cat "$holder" 2>/dev/null)" = "$name" ] || return 0
  rm -f "$holder"
  "$run" wineserver -k </dev/null >/dev/null 2>&1 || true
  # The server goes a moment after it is told to: the next run's first
  # program (ctest lists a suite's tests before its first test) would reach
  # the going server and fail with "recvmsg: Connection reset by peer".
  "$run" wineserver -w </dev/null >/dev/null 2>&1 || true
}

case $action in
  start) start ;;
  stop) stop ;;
  *) echo "usage: $0 start|stop RUN_SCRIPT WINE_DIR RUN_NAME" >&2; exit 2 ;;
esac
