#!/usr/bin/env bash
# Cross-builds the library and every test for Windows with MinGW-w64, 64-bit
# in build-windows/ and 32-bit in build-windows32/, and runs the tests under
# Wine. Without a toolchain or its Wine it says so and skips that bitness;
# with CI=true that is a failure.
set -euo pipefail
cd "$(dirname "$0")/.."

# Prints the missing Debian packages of one bitness: compiler, Wine loader.
missing_for() {
  local compiler=$1 loader=$2 packages=$3
  local missing=()
  command -v "$compiler" >/dev/null || missing+=("${packages%% *}")
  [ -x "$loader" ] || missing+=("${packages#* }")
  command -v wine >/dev/null || missing+=(wine)
  [ -d /usr/src/googletest ] || missing+=(libgtest-dev)
  echo "${missing[*]}"
}

# Builds and runs one preset's suite, or says why it cannot.
run_suite() {
  local preset=$1 missing=$2
  if [ -n "$missing" ]; then
    echo "Windows suite ($preset): missing $missing"
    if [ "${CI:-}" = "true" ]; then
      echo "Windows suite ($preset): CI needs the Windows toolchain and its Wine" >&2
      exit 1
    fi
    echo "Windows suite ($preset) skipped; install with: scripts/deps.sh build windows"
    return 0
  fi
  cmake --preset "$preset" -DPRELTATRACE_WARNINGS_AS_ERRORS="${PRELTATRACE_WARNINGS_AS_ERRORS:-OFF}"
  cmake --build --preset "$preset"
  ctest --preset "$preset" --no-tests=error -j "$(nproc)"
}

run_suite windows "$(missing_for x86_64-w64-mingw32-g++-posix /usr/lib/wine/wine64 \
  'g++-mingw-w64-x86-64-posix wine64')"
run_suite windows32 "$(missing_for i686-w64-mingw32-g++-posix /usr/lib/wine/wine \
  'g++-mingw-w64-i686-posix wine32:i386')"
