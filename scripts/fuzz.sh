#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time,
# starting from the seed corpora in fuzz/corpus/. Fails on any finding; the
# input that caused it is left in build-fuzz/findings/.
# PRELTATRACE_FUZZ_SECONDS sets the time per target (default 60 with CI=true,
# otherwise 10).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${PRELTATRACE_FUZZ_SECONDS:-}"
if [ -z "$seconds" ]; then
  if [ "${CI:-}" = "true" ]; then seconds=60; else seconds=10; fi
fi
targets=(IniLookupFuzz NextFileNameFuzz RecordLineFuzz Utf16TextFuzz)
build=build-fuzz

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DPRELTATRACE_BUILD_FUZZ=ON \
  -DPRELTATRACE_BUILD_TESTS=OFF -DPRELTATRACE_BUILD_EXAMPLES=OFF >/dev/null
cmake --build "$build" --target "${targets[@]}"

mkdir -p "$build/findings"
for target in "${targets[@]}"; do
  # New inputs go to a corpus in the build folder; the seeds stay untouched.
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  echo "fuzzing $target for ${seconds}s"
  if ! "$build/fuzz/$target" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/findings/$target-" \
      "$corpus" "fuzz/corpus/$target" >"$build/$target.log" 2>&1; then
    tail -n 60 "$build/$target.log"
    echo "FAILED: $target found a fault; see $build/$target.log and $build/findings/" >&2
    exit 1
  fi
  grep -E "^stat::number_of_executed_units|^Done" "$build/$target.log" | tail -n 1
done
echo "fuzzing found nothing"
