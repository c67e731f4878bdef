#!/usr/bin/env bash
# Builds the benchmarks in Release, runs them once and prints one table of
# ns per record with the ratios to the raw-write floor and to spdlog, then
# the instructions per record counted by callgrind (scripts/instr_count.sh).
# Usage: scripts/bench.sh [extra Google Benchmark flags]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh build test bench
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DPRELTATRACE_BUILD_TESTS=OFF \
  -DPRELTATRACE_BUILD_EXAMPLES=OFF -DPRELTATRACE_BUILD_BENCH=ON >/dev/null
cmake --build build-bench >/dev/null

results=build-bench/bench-results.json
# Short repetitions in random order, so that a change in the machine's load
# during the run touches every way of writing alike; the table takes medians.
build-bench/bench/bin/preltatrace_bench --benchmark_repetitions="${BENCH_REPETITIONS:-10}" \
  --benchmark_min_time="${BENCH_MIN_TIME:-0.2}" --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true \
  --benchmark_out="$results" --benchmark_out_format=json "$@" >/dev/null
python3 bench/report.py "$results"
echo
scripts/instr_count.sh --no-build
