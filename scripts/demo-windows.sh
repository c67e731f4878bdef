#!/usr/bin/env bash
# Builds PreltaTrace.dll and the demo host with MinGW-w64 and runs the demo
# under Wine, in the checkout's Wine prefix (.wine/). The trace files land in
# .wine/prefix/drive_c/users/$USER/AppData/Roaming/Corvane/Tessivo/Log/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh build windows
cmake --preset windows >/dev/null
cmake --build build-windows --target preltatrace_demo
build-windows/wine/run --turn build-windows/examples/preltatrace_demo.exe
