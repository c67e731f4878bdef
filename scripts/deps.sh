#!/usr/bin/env bash
# Installs the Debian packages that are missing for the named groups.
# Usage: scripts/deps.sh GROUP... [-- extra-package...]
#   build    the compiler and build tools (the demo host needs only these)
#   test     GoogleTest, Google Benchmark and spdlog, clang with its runtime (sanitizers
#            and libFuzzer) for the fuzz targets, valgrind, python3 for the ctypes client,
#            lintian and dpkg-dev for the Debian packages, Mono's C# compiler and runtime for
#            the C# example host
#   bench    python3 for the benchmark table (with the test group's libraries)
#   windows  the MinGW-w64 cross compilers and Wine (wine64 runs the 64-bit programs, wine32
#            of the i386 architecture the 32-bit ones); clang-cl, lld-link and llvm-dlltool
#            for a host of the MSVC ABI; unzip for the release zips
set -euo pipefail

packages=()
want_clang_runtime=0
want_llvm_tools=0
want_i386=0
while [ $# -gt 0 ]; do
  case "$1" in
    build) packages+=(g++ cmake ninja-build) ;;
    test) packages+=(libgtest-dev libbenchmark-dev libspdlog-dev clang valgrind pkgconf python3 lnav rsyslog lintian dpkg-dev
                mono-mcs mono-runtime); want_clang_runtime=1 ;;
    bench) packages+=(python3) ;;
    windows)
      packages+=(g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine wine64 wine32:i386 clang
                 unzip)
      want_llvm_tools=1 want_i386=1 ;;
    --) shift; packages+=("$@"); break ;;
    *) echo "deps.sh: unknown group $1" >&2; exit 2 ;;
  esac
  shift
done

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
updated=0

# Package scripts may not start services (rsyslog's would start the system
# logger): while this script installs, policy-rc.d answers 101, "action
# forbidden". A policy-rc.d that is already there is left as it is.
forbid_service_starts() {
  local guard=/usr/sbin/policy-rc.d
  [ -e "$guard" ] && return 0
  printf '#!/bin/sh\nexit 101\n' | $sudo tee "$guard" >/dev/null
  $sudo chmod 755 "$guard"
  trap "$sudo rm -f $guard" EXIT
}

# Installs those of the given packages that are missing.
install_missing() {
  local missing=()
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "installing: ${missing[*]}"
  if [ "$updated" = 0 ]; then
    forbid_service_starts
    $sudo apt-get update -q
    updated=1
  fi
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"
}

# wine32 is a package of the i386 architecture, which dpkg knows only once it
# is added; the package lists are then read again.
if [ "$want_i386" = 1 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  echo "adding the i386 architecture for wine32"
  $sudo dpkg --add-architecture i386
  updated=0
fi

install_missing "${packages[@]}"

# The packages that go with the clang that is installed now, whichever
# version the system's clang package brought: its runtime (sanitizers and
# libFuzzer), and LLVM's MSVC-style tools (clang-cl, lld-link, llvm-dlltool).
if [ "$want_clang_runtime" = 1 ] || [ "$want_llvm_tools" = 1 ]; then
  clang_major=$(clang --version | sed -n 's/.*clang version \([0-9][0-9]*\).*/\1/p' | head -n 1)
  if [ -z "$clang_major" ]; then
    echo "deps.sh: cannot tell the version of the installed clang" >&2
    exit 1
  fi
  if [ "$want_clang_runtime" = 1 ]; then
    install_missing "libclang-rt-${clang_major}-dev"
  fi
  if [ "$want_llvm_tools" = 1 ]; then
    install_missing "clang-tools-${clang_major}" "lld-${clang_major}" "llvm-${clang_major}"
  fi
fi
