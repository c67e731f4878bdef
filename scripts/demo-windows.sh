#!/usr/bin/env bash
# Builds PreltaTrace.dll, the demo host and the check tool with MinGW-w64 and
# runs the demo under Wine, in the checkout's Wine prefix (.wine/). The trace
# files land in .wine/prefix/drive_c/users/$USER/AppData/Roaming/Corvane/Tessivo/Log/.
# With the check tool built, "cmake --install build-windows" finds every file
# it installs; the tests are left for scripts/test-windows.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh build windows
cmake --preset windows >/dev/null
cmake --build build-windows --target preltatrace_demo preltatrace-check
build-windows/wine/run --turn build-windows/examples/preltatrace_demo.exe
