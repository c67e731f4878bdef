#!/usr/bin/env bash
# Counts the user-space instructions per record with callgrind: each way of
# writing runs twice with different record counts, and the difference of the
# totals over the difference of the counts leaves out start-up and exit.
# Usage: scripts/instr_count.sh [--no-build]
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" != "--no-build" ]; then
  scripts/deps.sh build test
  cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DPRELTATRACE_BUILD_TESTS=OFF \
    -DPRELTATRACE_BUILD_EXAMPLES=OFF -DPRELTATRACE_BUILD_BENCH=ON >/dev/null
  cmake --build build-bench >/dev/null
fi

program=build-bench/bench/bin/preltatrace_instr_count
few=6000     # two file switches
many=36000   # twelve, so the difference holds ten: a switch every 3000 records
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

instructions() {  # way count
  valgrind --tool=callgrind --callgrind-out-file="$scratch/out" "$program" "$1" "$2" \
    2>"$scratch/log"
  sed -n 's/^summary: *//p' "$scratch/out"
}

printf '%-34s %s\n' "callgrind, $((many - few)) records" "instructions/record"
for way in floor spdlog preltatrace dropped reload reload-dropped ms utf8 utf8-text \
  utf8-text-utf8 cp1252-text cp1252-text-utf8 macro macro-full-path utf16 utf16-text utf16-text-utf8 \
  declared-utf8-text; do
  low=$(instructions "$way" "$few")
  high=$(instructions "$way" "$many")
  case "$way" in
    floor) label="floor (write(2) loop)" ;;
    spdlog) label="spdlog, written" ;;
    preltatrace) label="PreltaTrace, written" ;;
    dropped) label="PreltaTrace, dropped" ;;
    reload) label="PreltaTrace, written, TraceReload" ;;
    reload-dropped) label="PreltaTrace, dropped, TraceReload" ;;
    ms) label="PreltaTrace, written, TraceTime=ms" ;;
    utf8) label="PreltaTrace, written, UTF-8 mode" ;;
    utf8-text) label="  text of UTF-8, host bytes" ;;
    utf8-text-utf8) label="  text of UTF-8, UTF-8 mode" ;;
    cp1252-text) label="  text in 1252, host bytes" ;;
    macro) label="PRELTA_TRACE, written" ;;
    macro-full-path) label="  the same passing __FILE__" ;;
    cp1252-text-utf8) label="  text in 1252, UTF-8 mode" ;;
    utf16) label="PreltaTrace, written, UTF-16 entry" ;;
    utf16-text) label="  text of UTF-8 in UTF-16" ;;
    utf16-text-utf8) label="  the same, UTF-8 mode" ;;
    declared-utf8-text) label="  text of UTF-8, declared UTF-8" ;;
  esac
  awk -v label="$label" -v low="$low" -v high="$high" -v n=$((many - few)) \
    'BEGIN { printf "%-38s %8.0f\n", label, (high - low) / n }'
done
