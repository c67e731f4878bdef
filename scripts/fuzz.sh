#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time,
# starting from the seed corpora in fuzz/corpus/. Fails on any finding; the
# input that caused it is left in build-fuzz/findings/.
# PRELTATRACE_FUZZ_SECONDS sets the time per target (default 60 with CI=true,
# otherwise 10); as many targets run at once as there are cores.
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

# Runs one target for its time; its output goes to its log.
fuzz_one() {
  local target=$1
  # New inputs go to a corpus in the build folder; the seeds stay untouched.
  local corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  "$build/fuzz/$target" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/findings/$target-" \
    "$corpus" "fuzz/corpus/$target" >"$build/$target.log" 2>&1
}

# As many targets at once as there are cores, each for its whole time.
parallel=$(nproc)
failed=()
for ((first = 0; first < ${#targets[@]}; first += parallel)); do
  batch=("${targets[@]:first:parallel}")
  pids=()
  for target in "${batch[@]}"; do
    echo "fuzzing $target for ${seconds}s"
    fuzz_one "$target" &
    pids+=($!)
  done
  for i in "${!batch[@]}"; do
    if wait "${pids[$i]}"; then
      grep -E "^stat::number_of_executed_units|^Done" "$build/${batch[$i]}.log" | tail -n 1
    else
      failed+=("${batch[$i]}")
    fi
  done
done
for target in "${failed[@]}"; do
  tail -n 60 "$build/$target.log"
  echo "FAILED: $target found a fault; see $build/$target.log and $build/findings/" >&2
done
[ ${#failed[@]} -eq 0 ] || exit 1
echo "fuzzing found nothing"
