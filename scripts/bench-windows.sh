#!/usr/bin/env bash
# Cross-builds PreltaTrace.dll and its benchmark with MinGW-w64 (the windows
# preset, in build-windows/) and runs the benchmark under Wine in the
# checkout's Wine prefix (.wine/), once no test run holds it. It prints one
# table of ns per record: the DLL's Traceout, written and dropped, on 1 and 4
# threads, against WriteFile, WriteFile under a CRITICAL_SECTION or a kernel
# mutex, fwrite plus fflush and an empty call into a DLL, all from the same
# run; then what the lock and the clock cost.
# The trace files go to the prefix's AppData folder and are removed after.
# Usage: scripts/bench-windows.sh
#   BENCH_REPETITIONS  repetitions of every way (default 15)
#   BENCH_MIN_TIME     least seconds of one repetition (default 0.07)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh build windows -- libgtest-dev
cmake --preset windows >/dev/null
cmake --build build-windows --target preltatrace_bench_windows >/dev/null
build-windows/wine/run --turn build-windows/bench/windows/bin/preltatrace_bench_windows.exe \
  --repetitions "${BENCH_REPETITIONS:-15}" --min-time "${BENCH_MIN_TIME:-0.07}"
