#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need,
# when any is missing. Usage: scripts/deps.sh [--windows] [extra-package ...]
# --windows adds the MinGW-w64 cross compiler and Wine (wine64 runs the 64-bit
# programs) for the Windows build.
set -euo pipefail

packages=(g++ cmake ninja-build pkgconf libgtest-dev libbenchmark-dev libspdlog-dev clang libclang-rt-14-dev
  valgrind)
if [ "${1:-}" = "--windows" ]; then
  shift
  packages+=(g++-mingw-w64-x86-64-posix wine wine64)
fi
packages+=("$@")
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
