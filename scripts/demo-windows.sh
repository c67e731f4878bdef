#!/usr/bin/env bash
# Builds PreltaTrace.dll and the demo host with MinGW-w64 and runs the demo
# under Wine, in the private Wine prefix of build-windows/. The trace files
# land in build-windows/wine/prefix/drive_c/users/$USER/AppData/Roaming/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh build windows
cmake --preset windows >/dev/null
cmake --build build-windows --target preltatrace_demo
build-windows/wine/run build-windows/examples/preltatrace_demo.exe
