#!/usr/bin/env bash
# Cross-builds PreltaTrace.dll and its benchmark with MinGW-w64 (the windows
# preset, in build-windows/) and runs the benchmark under Wine in the
# checkout's Wine prefix (.wine/), once no test run holds it. It prints one
# table of ns per record: the DLL's Traceout, written and dropped, on 1 and 4
# threads, against WriteFile, WriteFile under a CRITICAL_SECTION or a kernel
# mutex, fwrite plus fflush and an empty call into a DLL, all from the same
# run; then what the lock and the clock cost.
# The trace files go to the prefix's AppData folder and are removed after.
# Usage: scripts/bench-windows.sh [--ways TEXT]   (only the ways whose names contain TEXT)
#        scripts/bench-windows.sh --hardening     (the DLL against one without the stack protector)
#        scripts/bench-windows.sh --baseline      (the DLL against the DLL of BENCH_BASELINE)
#        scripts/bench-windows.sh --append-lock   (the per-file append lock, 1 and 4 processes)
#   BENCH_REPETITIONS  repetitions of every way (default 15)
#   BENCH_MIN_TIME     least seconds of one repetition (default 0.07)
#   BENCH_BASELINE     the commit of --baseline's other DLL (default 67ad577, before
#                      records shared writes)
# --hardening builds the DLL a second time with PRELTATRACE_STACK_PROTECTOR=OFF
# in build-windows-nossp/ (nothing else differs), puts it beside the DLL as
# built as PreltaTrace-nossp.dll, and measures both in one process, in turns.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh build windows -- libgtest-dev
cmake --preset windows >/dev/null
run_args=(--repetitions "${BENCH_REPETITIONS:-15}" --min-time "${BENCH_MIN_TIME:-0.07}")
if [ "${1:-}" = --hardening ]; then
  cmake -S . -B build-windows-nossp -G Ninja --toolchain cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPRELTATRACE_STACK_PROTECTOR=OFF \
    -DPRELTATRACE_BUILD_TESTS=OFF -DPRELTATRACE_BUILD_EXAMPLES=OFF \
    -DPRELTATRACE_BUILD_CHECK=OFF -DPRELTATRACE_BUILD_BENCH=OFF >/dev/null
  cmake --build build-windows-nossp --target PreltaTrace >/dev/null
  cmake --build build-windows --target preltatrace_bench_builds >/dev/null
  cd build-windows/bench/windows/builds
  cp ../../../../build-windows-nossp/PreltaTrace.dll PreltaTrace-nossp.dll
  exec ../../../wine/run --turn ./preltatrace_bench_builds.exe PreltaTrace.dll PreltaTrace-nossp.dll \
    "${run_args[@]}"
fi
if [ "${1:-}" = --baseline ]; then
  # The DLL as it was before records of threads that arrive together shared
  # a write (BENCH_BASELINE names another commit), built from that commit's
  # sources with their own build, beside the DLL as built.
  # A build folder of each commit's own: sources unpacked with their commit's
  # times into a folder built before would look older than its objects.
  baseline_commit="$(git rev-parse --short "${BENCH_BASELINE:-67ad577}")"
  baseline_source="$PWD/build-windows/baseline-$baseline_commit-source"
  baseline_build="build-windows/baseline-$baseline_commit"
  if [ ! -d "$baseline_source" ]; then
    mkdir -p "$baseline_source.part"
    git archive "$baseline_commit" | tar -x -C "$baseline_source.part"
    mv "$baseline_source.part" "$baseline_source"
  fi
  cmake -S "$baseline_source" -B "$baseline_build" -G Ninja \
    --toolchain "$baseline_source/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPRELTATRACE_BUILD_TESTS=OFF -DPRELTATRACE_BUILD_EXAMPLES=OFF \
    -DPRELTATRACE_BUILD_CHECK=OFF -DPRELTATRACE_BUILD_BENCH=OFF >/dev/null
  cmake --build "$baseline_build" --target PreltaTrace >/dev/null
  cmake --build build-windows --target preltatrace_bench_builds >/dev/null
  cp "$baseline_build/PreltaTrace.dll" build-windows/bench/windows/builds/PreltaTrace-baseline.dll
  cd build-windows/bench/windows/builds
  exec ../../../wine/run --turn ./preltatrace_bench_builds.exe PreltaTrace.dll \
    PreltaTrace-baseline.dll "${run_args[@]}"
fi
if [ "${1:-}" = --append-lock ]; then
  cmake --build build-windows --target preltatrace_bench_append_lock >/dev/null
  exec build-windows/wine/run --turn build-windows/bench/windows/bin/preltatrace_bench_append_lock.exe \
    "${run_args[@]}"
fi
cmake --build build-windows --target preltatrace_bench_windows >/dev/null
build-windows/wine/run --turn build-windows/bench/windows/bin/preltatrace_bench_windows.exe \
  "${run_args[@]}" "$@"
