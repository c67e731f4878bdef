#!/usr/bin/env bash
# Cross-builds the library and every test for Windows with MinGW-w64 in
# build-windows/ and runs the tests under Wine. Without the toolchain or Wine
# it says so and stops; with CI=true that is a failure.
set -euo pipefail
cd "$(dirname "$0")/.."

missing=()
command -v x86_64-w64-mingw32-g++-posix >/dev/null || missing+=(g++-mingw-w64-x86-64-posix)
command -v wine >/dev/null || missing+=(wine)
[ -x /usr/lib/wine/wine64 ] || command -v wine64 >/dev/null || missing+=(wine64)
[ -d /usr/src/googletest ] || missing+=(libgtest-dev)
if [ ${#missing[@]} -gt 0 ]; then
  echo "Windows suite: missing ${missing[*]}"
  if [ "${CI:-}" = "true" ]; then
    echo "Windows suite: CI needs the Windows toolchain" >&2
    exit 1
  fi
  echo "Windows suite skipped; install with: scripts/deps.sh build windows"
  exit 0
fi

cmake --preset windows -DPRELTATRACE_WARNINGS_AS_ERRORS="${PRELTATRACE_WARNINGS_AS_ERRORS:-OFF}"
cmake --build --preset windows
ctest --preset windows -j "$(nproc)"
