#!/usr/bin/env bash
# The whole test suite built with AddressSanitizer + UndefinedBehaviorSanitizer
# and with ThreadSanitizer (CMake presets asan and tsan), then the demo host and
# 100 instance/destroy cycles under Valgrind memcheck. Any report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh build test
jobs="$(nproc)"

# Some kernels randomise the address space more than ThreadSanitizer's memory
# layout allows; its tests then run without address randomisation where the
# system lets a process turn it off.
no_randomisation=()
if setarch "$(uname -m)" -R true 2>/dev/null; then
  no_randomisation=(setarch "$(uname -m)" -R)
fi

for preset in asan tsan; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  runner=()
  [ "$preset" = tsan ] && runner=("${no_randomisation[@]}")
  "${runner[@]}" ctest --preset "$preset" -j "$jobs"
done

echo "== valgrind"
cmake --preset default >/dev/null
cmake --build --preset default --target preltatrace_demo instance_cycles
memcheck() {
  valgrind -q --error-exitcode=99 --leak-check=full --show-leak-kinds=all \
    --errors-for-leak-kinds=all "$@"
}
appdata="$(mktemp -d)"
trap 'rm -rf "$appdata"' EXIT
XDG_DATA_HOME="$appdata" memcheck build/examples/preltatrace_demo >/dev/null
memcheck build/tests/instance_cycles_bin/instance_cycles
echo "valgrind: demo host and 100 instance/destroy cycles clean"
