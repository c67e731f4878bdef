#!/usr/bin/env bash
# Builds the benchmarks in Release, runs them once and prints one table of
# ns per record with the ratios to the raw-write floor and to spdlog, then
# the instructions per record counted by callgrind (scripts/instr_count.sh).
# Usage: scripts/bench.sh [extra Google Benchmark flags]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh build test bench
# The library before its records shared writes (67ad577), built beside this tree's for
# the threads benchmark (BENCH_BASELINE names another commit).
# Each commit has a folder of its own (bench/CMakeLists.txt builds it beside,
# named after it): sources unpacked with their commit's times into a folder
# built before would look older than its objects, and stay unbuilt.
baseline_commit="$(git rev-parse --short "${BENCH_BASELINE:-67ad577}")"
baseline_source="$PWD/build-bench/baseline-$baseline_commit-source"
if [ ! -d "$baseline_source" ]; then
  mkdir -p "$baseline_source.part"
  git archive "$baseline_commit" | tar -x -C "$baseline_source.part"
  mv "$baseline_source.part" "$baseline_source"
fi
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DPRELTATRACE_BUILD_TESTS=OFF \
  -DPRELTATRACE_BUILD_EXAMPLES=OFF -DPRELTATRACE_BUILD_BENCH=ON \
  -DPRELTATRACE_BASELINE_SOURCE="$baseline_source" >/dev/null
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

# 1 to 16 threads, the baseline build and this tree's in turn, three rounds.
threads_runs=()
for round in 1 2 3; do
  for build in baseline current; do
    program=build-bench/bench/bin/preltatrace_threads_bench
    [ "$build" = baseline ] && program=build-bench/bench/bin-baseline/preltatrace_threads_bench_baseline
    out="build-bench/threads-$build-$round.json"
    "$program" --benchmark_repetitions=3 --benchmark_min_time="${BENCH_MIN_TIME:-0.2}" \
      --benchmark_out="$out" --benchmark_out_format=json >/dev/null
    threads_runs+=("$build:$out")
  done
done
profiles=()
for build in baseline current; do
  program=build-bench/bench/bin/preltatrace_threads_bench
  [ "$build" = baseline ] && program=build-bench/bench/bin-baseline/preltatrace_threads_bench_baseline
  out="build-bench/threads-$build-profile.txt"
  { echo "$build"; "$program" --profile 30000; } >"$out"
  profiles+=("$out")
done
baseline_runs=() current_runs=()
for run in "${threads_runs[@]}"; do
  case "$run" in
    baseline:*) baseline_runs+=("${run#baseline:}") ;;
    *) current_runs+=("${run#current:}") ;;
  esac
done
python3 bench/threads_report.py "${baseline_runs[@]}" -- "${current_runs[@]}" -- "${profiles[@]}"
echo
scripts/instr_count.sh --no-build
