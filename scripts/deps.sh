#!/usr/bin/env bash
# Installs the Debian packages that are missing for the named groups.
# Usage: scripts/deps.sh GROUP... [-- extra-package...]
#   build    the compiler and build tools (the demo host needs only these)
#   test     GoogleTest, Google Benchmark and spdlog, clang for the fuzz targets, valgrind,
#            python3 for the ctypes client
#   windows  the MinGW-w64 cross compiler and Wine (wine64 runs the 64-bit programs); clang-cl,
#            lld-link and llvm-dlltool for a host of the MSVC ABI
set -euo pipefail

packages=()
while [ $# -gt 0 ]; do
  case "$1" in
    build) packages+=(g++ cmake ninja-build) ;;
    test) packages+=(libgtest-dev libbenchmark-dev libspdlog-dev clang libclang-rt-14-dev valgrind pkgconf python3 lnav rsyslog) ;;
    windows) packages+=(g++-mingw-w64-x86-64-posix wine wine64 clang-tools-14 lld-14 llvm-14) ;;
    --) shift; packages+=("$@"); break ;;
    *) echo "deps.sh: unknown group $1" >&2; exit 2 ;;
  esac
  shift
done

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -q
# Package scripts may not start services (rsyslog's would start the system
# logger): while apt-get runs, policy-rc.d answers 101, "action forbidden".
guard=/usr/sbin/policy-rc.d
if [ ! -e "$guard" ]; then
  printf '#!/bin/sh\nexit 101\n' | $sudo tee "$guard" >/dev/null
  $sudo chmod 755 "$guard"
  trap '$sudo rm -f "$guard"' EXIT
fi
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"
