#!/bin/sh
# The Wine run script of a MinGW build (cmake/WineRun.cmake), with a stand-in
# for wine on PATH: the first start sets the prefix up apart and keeps Wine's
# talk about it out of the program's output; the program's own output, errors
# and exit status reach the caller untouched; a failed set-up is shown.
# Usage: RunScriptTest.sh RUN_SCRIPT
set -u
run=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# The stand-in: "wineboot" talks as a new prefix does and creates the prefix
# (it fails when STAND_IN_SET_UP_FAILS is set); any other program writes a
# line to each stream and exits 3.
mkdir "$work/bin"
cat >"$work/bin/wine" <<'STAND_IN'
#!/bin/sh
if [ "$1" = wineboot ]; then
  echo "wine: created the configuration directory '$WINEPREFIX'" >&2
  printf '%s\n' 'wine: failed to open L"C:\windows\syswow64\rundll32.exe": c0000135' >&2
  echo "wineboot says hello"
  [ -n "${STAND_IN_SET_UP_FAILS:-}" ] && { echo "set-up broke" >&2; exit 1; }
  mkdir -p "$WINEPREFIX"
  exit 0
fi
echo "program output $*"
echo "program error" >&2
exit 3
STAND_IN
chmod +x "$work/bin/wine"

expect() {
  case_name=$1 what=$2 found=$3 expected=$4
  if [ "$found" != "$expected" ]; then
    printf '%s: %s\n  found:    %s\n  expected: %s\n' "$case_name" "$what" "$found" "$expected"
    failures=$((failures + 1))
  fi
}

# case | environment for the stand-in | expected output | expected errors, one
# line per "/", WORK for the work folder | exit status. The prefix folder is
# kept from case to case.
while IFS='|' read -r name environment out err status; do
  env $environment PATH="$work/bin:$PATH" PRELTATRACE_WINE_DIR="$work/wine" \
    "$run" demo.exe one two >"$work/out" 2>"$work/err"
  expect "$name" "exit status" "$?" "$status"
  expect "$name" "output" "$(cat "$work/out")" "$out"
  expect "$name" "errors" "$(tr '\n' '/' <"$work/err")" "$(printf '%s' "$err" | sed "s|WORK|$work|g")"
done <<'CASES'
failed set-up|STAND_IN_SET_UP_FAILS=1||run: setting up the Wine prefix WORK/wine/prefix (once)/wine: created the configuration directory 'WORK/wine/prefix'/wine: failed to open L"C:\windows\syswow64\rundll32.exe": c0000135/wineboot says hello/set-up broke/run: the set-up of WORK/wine/prefix failed (report: WORK/wine/setup.log)/|1
first start||program output demo.exe one two|run: setting up the Wine prefix WORK/wine/prefix (once)/program error/|3
later start||program output demo.exe one two|program error/|3
CASES

[ "$failures" -eq 0 ] || exit 1
