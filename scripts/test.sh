#!/usr/bin/env bash
# Builds and runs every test: the Linux suite, the Windows suites under Wine,
# the release packages' checks.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh build test windows
# CI fails on any compiler warning; a local run only shows them.
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
export PRELTATRACE_WARNINGS_AS_ERRORS="$werror"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPRELTATRACE_WARNINGS_AS_ERRORS="$werror"
cmake --build build
ctest --test-dir build --output-on-failure -j "$(nproc)"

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
