#!/usr/bin/env bash
# Builds and runs the tests.
#   scripts/test.sh         everything: the Linux suite, the Windows suites under Wine, the
#                           release packages' checks, fuzzing, the sanitizer builds
#   scripts/test.sh linux   the Linux suite alone, in build/, with the packages it needs
#                           (scripts/deps.sh build linux): no Wine, MinGW-w64 or i386
#                           architecture, and none of the Windows builds
set -euo pipefail
cd "$(dirname "$0")/.."
what="${1:-all}"
if [ "$what" != all ] && [ "$what" != linux ]; then
  echo "usage: scripts/test.sh [linux]" >&2
  exit 2
fi
# CI fails on any compiler warning; a local run only shows them.
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
export PRELTATRACE_WARNINGS_AS_ERRORS="$werror"

# The one test of the Linux build that needs MinGW-w64 and Wine: the library
# installed for Windows and hosts built against it.
windows_install_test='^install_mingw$'

if [ "$what" = linux ]; then
  scripts/deps.sh build linux
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPRELTATRACE_WARNINGS_AS_ERRORS="$werror"
  cmake --build build
  ctest --test-dir build --output-on-failure -j "$(nproc)" -E "$windows_install_test"
  exit 0
fi

scripts/deps.sh build test windows

# A folder of links to the programs on PATH, less those of Wine and
# MinGW-w64: with it as PATH, a program finds neither. (Of two programs of
# one name the first folder's is linked, as PATH finds it.)
path_without_windows_tools() {
  local folder=$1 dir
  local -a dirs
  IFS=: read -ra dirs <<< "$PATH"
  for dir in "${dirs[@]}"; do
    [ -d "$dir" ] || continue
    find "$dir" -mindepth 1 -maxdepth 1 ! -name 'wine*' ! -name '*-w64-mingw32-*' -print0 |
      xargs -0 -r ln -s -t "$folder" 2>/dev/null || true
  done
}
plain_path="$(mktemp -d)"
trap 'rm -rf "$plain_path"' EXIT
path_without_windows_tools "$plain_path"

# The Linux suite as on a machine without Wine and MinGW-w64, then the test
# that needs them.
PATH="$plain_path" scripts/test.sh linux
ctest --test-dir build --output-on-failure -R "$windows_install_test"

scripts/test-windows.sh

# The release packages, built and checked; the Windows checks run in the
# Wine prefixes of the suites above.
scripts/package.sh

if command -v clang++ >/dev/null; then
  scripts/fuzz.sh
elif [ "${CI:-}" = "true" ]; then
  echo "clang++ is missing: the fuzz targets cannot be built" >&2
  exit 1
else
  echo "clang++ not found: fuzzing skipped"
fi

# The sanitizer builds and the Valgrind checks; PRELTATRACE_QUICK=1 leaves them out.
[ "${PRELTATRACE_QUICK:-0}" = 1 ] || scripts/sanitize.sh
