#!/usr/bin/env bash
# Builds and runs every test: the Linux suite, then the Windows suite under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build
ctest --test-dir build --output-on-failure -j "$(nproc)"

scripts/test-windows.sh
