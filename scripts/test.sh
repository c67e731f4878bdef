#!/usr/bin/env bash
# Builds and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build
ctest --test-dir build --output-on-failure -j "$(nproc)"
# The sanitizer builds and the Valgrind checks; PRELTATRACE_QUICK=1 leaves them out.
[ "${PRELTATRACE_QUICK:-0}" = 1 ] || scripts/sanitize.sh
