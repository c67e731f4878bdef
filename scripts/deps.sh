#!/usr/bin/env bash
# Installs the Debian packages that are missing for the named groups.
# Usage: scripts/deps.sh GROUP... [-- extra-package...]
#   build    the compiler and build tools (the demo host needs only these)
#   linux    what the Linux suite needs beyond them (scripts/test.sh linux): GoogleTest,
#            pkg-config for the install test, python3 for the ctypes client and the
#            documentation test, lnav for its format's test
#   test     GoogleTest, Google Benchmark and spdlog, clang with its runtime (sanitizers
#            and libFuzzer) for the fuzz targets, valgrind, python3 for the ctypes client,
#            lintian and dpkg-dev for the Debian packages; lnav, and the shippers of the
#            collecting recipes: rsyslog with its RELP module (only where rsyslog or no
#            system logger is installed), and syslog-ng unpacked into .deps/syslog-ng
#            (never installed, so that it replaces no system logger); Mono's C#
#            compiler and runtime for the C# example host
#   bench    python3 for the benchmark table (with the test group's libraries)
#   windows  the MinGW-w64 cross compilers and Wine (wine64 runs the 64-bit programs, wine32
#            of the i386 architecture the 32-bit ones); clang-cl, lld-link and llvm-dlltool
#            for a host of the MSVC ABI; unzip for the release zips
set -euo pipefail
checkout="$(cd "$(dirname "$0")/.." && pwd)"

packages=()
want_clang_runtime=0
want_llvm_tools=0
want_i386=0
want_shippers=0
while [ $# -gt 0 ]; do
  case "$1" in
    build) packages+=(g++ cmake ninja-build) ;;
    linux) packages+=(libgtest-dev pkgconf python3 lnav) ;;
    test) packages+=(libgtest-dev libbenchmark-dev libspdlog-dev clang valgrind pkgconf python3 lnav lintian dpkg-dev
                mono-mcs mono-runtime); want_clang_runtime=1 want_shippers=1 ;;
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

# The shippers of docs/collecting.md, which the tests run as processes of
# their own. Debian's system loggers conflict with each other: installing
# rsyslog removes syslog-ng, and the other way round. Nothing here removes or
# replaces a package the machine has: rsyslog and its RELP module are
# installed only where rsyslog or no system logger is, and syslog-ng is
# unpacked from its package into .deps/syslog-ng, its libraries (which
# conflict with nothing) installed as usual. The tests skip, saying so, a
# shipper that is not there.
system_loggers() {
  dpkg-query -W -f='${db:Status-Abbrev} ${Package} ${Provides}\n' 2>/dev/null |
    awk '$1 == "ii" && /system-log-daemon/ { print $2 }'
}

install_rsyslog() {
  local others
  others=$(system_loggers | grep -vx rsyslog || true)
  if [ -n "$others" ]; then
    echo "rsyslog not installed: the system logger here is $others (the rsyslog recipe tests skip)"
    return 0
  fi
  install_missing rsyslog rsyslog-relp
}

# syslog-ng-core's own files in .deps/syslog-ng, from the package of the
# candidate version, unless the machine has syslog-ng installed.
unpack_syslog_ng() {
  if dpkg-query -W -f='${Status}' syslog-ng-core 2>/dev/null | grep -q "install ok installed"; then
    return 0
  fi
  local target="$checkout/.deps/syslog-ng"
  local version
  version=$(apt-cache policy syslog-ng-core 2>/dev/null | sed -n 's/^ *Candidate: //p')
  if [ -z "$version" ] || [ "$version" = "(none)" ]; then
    $sudo apt-get update -q
    updated=1
    version=$(apt-cache policy syslog-ng-core | sed -n 's/^ *Candidate: //p')
  fi
  [ -f "$target/version" ] && [ "$(cat "$target/version")" = "$version" ] && return 0
  local libraries
  libraries=$(apt-cache depends --no-recommends --no-suggests --no-conflicts --no-breaks \
                --no-replaces --no-enhances syslog-ng-core |
              awk '$1 ~ /Depends:$/ && $2 ~ /^lib/ { print $2 }')
  # shellcheck disable=SC2086
  install_missing $libraries
  local download
  download=$(mktemp -d)
  chmod 755 "$download"  # apt's download user writes there
  echo "unpacking syslog-ng-core $version into $target"
  if ! (cd "$download" && apt-get download -q "syslog-ng-core=$version"); then
    $sudo apt-get update -q
    (cd "$download" && apt-get download -q "syslog-ng-core=$version")
  fi
  rm -rf "$target"
  mkdir -p "$target"
  dpkg-deb -x "$download"/syslog-ng-core_*.deb "$target"
  echo "$version" > "$target/version"
  rm -rf "$download"
}

if [ "$want_shippers" = 1 ]; then
  install_rsyslog
  unpack_syslog_ng
fi
