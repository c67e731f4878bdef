#!/usr/bin/env bash
# Builds the library, the demo host and the check tool, and runs the demo with
# the library's defaults. The demo has a build folder of its own, without the
# tests and benchmarks, so that it needs only the compiler and build tools;
# all of it is built, so that "cmake --install build-demo" finds every file
# it installs.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh build
cmake -S . -B build-demo -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPRELTATRACE_BUILD_TESTS=OFF -DPRELTATRACE_BUILD_BENCH=OFF >/dev/null
cmake --build build-demo
./build-demo/examples/preltatrace_demo
