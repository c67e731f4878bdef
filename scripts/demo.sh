#!/usr/bin/env bash
# Builds the library and runs the demo host with the library's defaults.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh build
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target preltatrace_demo
./build/examples/preltatrace_demo
