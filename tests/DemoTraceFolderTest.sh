#!/bin/sh
# The demo's last line names the folder of its trace files on the machine
# that runs it: the folder holds the first trace file, under Wine too (where
# the lines end in CR LF).
# Usage: DemoTraceFolderTest.sh DEMO_COMMAND...
set -u
output=$("$@") || { echo "the demo failed: $output"; exit 1; }
folder=$(printf '%s\n' "$output" | tr -d '\r' | sed -n 's/^trace files on this machine: //p')
if [ ! -f "$folder/trace_0.txt" ]; then
  printf 'no trace_0.txt in "%s"; the demo printed:\n%s\n' "$folder" "$output"
  exit 1
fi
