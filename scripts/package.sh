#!/usr/bin/env bash
# Builds the release packages from Release builds and checks them, into dist/:
#   PreltaTrace-<version>-win64.zip   64-bit DLL, import libraries, headers, symbols
#   PreltaTrace-<version>-win32.zip   the same for 32-bit programs
#   libpreltatrace1_<version>-1_<arch>.deb, libpreltatrace-dev_<version>-1_<arch>.deb,
#   preltatrace-check_<version>-1_<arch>.deb
# Each zip is checked under Wine (tests/package/CheckWindowsZip.cmake), the
# Debian packages with lintian and hosts (tests/package/CheckDebianPackages.cmake).
# The release builds are in build-release-{linux,win64,win32}/ and are reused
# by later runs. Without a Windows toolchain or its Wine that zip is skipped;
# with CI=true that is a failure.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh build test windows
werror="${PRELTATRACE_WARNINGS_AS_ERRORS:-OFF}"
[ "${CI:-}" = "true" ] && werror=ON

# Configures and builds one release folder and makes its packages into dist/.
build_and_pack() {
  local folder=$1
  shift
  cmake -S . -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPRELTATRACE_BUILD_TESTS=OFF \
        -DPRELTATRACE_BUILD_EXAMPLES=OFF -DPRELTATRACE_BUILD_BENCH=OFF \
        -DPRELTATRACE_WARNINGS_AS_ERRORS="$werror" "$@" >/dev/null
  cmake --build "$folder"
  rm -rf "$folder/packages"
  cpack --config "$folder/CPackConfig.cmake" -B "$folder/packages" >/dev/null
  find "$folder/packages" -maxdepth 1 -type f \( -name '*.zip' -o -name '*.deb' \) \
       -exec cp {} dist/ \;
}

# Holds the checkout's Wine prefix, as a test run does, while a zip is
# checked: its programs share the prefix's application-data folder with the
# test suites, and its server stays up between them.
# The prefix's folder is the one the run script uses: PRELTATRACE_WINE_DIR
# from the environment, else the build folder's setting.
wine_hold=()
hold_wine() {
  local folder=$1
  local wine_dir="${PRELTATRACE_WINE_DIR:-$(sed -n 's/^PRELTATRACE_WINE_DIR:PATH=//p' "$folder/CMakeCache.txt")}"
  wine_hold=("$PWD/$folder/wine/run" "$wine_dir" "$PWD/scripts/package.sh")
  sh cmake/WineTestRun.sh start "${wine_hold[@]}"
}
release_wine() {
  [ ${#wine_hold[@]} -eq 0 ] || sh cmake/WineTestRun.sh stop "${wine_hold[@]}"
  wine_hold=()
}
trap release_wine EXIT

# Makes and checks the zip of one bitness, or says why it cannot.
windows_zip() {
  local bits=$1 toolchain=$2 compiler=$3 loader=$4 packages=$5
  local folder="build-release-win$bits"
  if ! command -v "$compiler" >/dev/null || [ ! -x "$loader" ]; then
    echo "win$bits zip: missing $packages"
    if [ "${CI:-}" = "true" ]; then
      echo "win$bits zip: CI needs the Windows toolchain and its Wine" >&2
      exit 1
    fi
    echo "win$bits zip skipped; install with: scripts/deps.sh build test windows"
    return 0
  fi
  build_and_pack "$folder" --toolchain "cmake/$toolchain"
  hold_wine "$folder"
  cmake -DZIP="dist/PreltaTrace-$version-win$bits.zip" -DVERSION="$version" -DBITS="$bits" \
        -DSOURCE_DIR="$PWD" -DWORK_DIR="$PWD/$folder/check" -DWINE="$PWD/$folder/wine/run" \
        -P tests/package/CheckWindowsZip.cmake
  release_wine
}

rm -rf dist
mkdir dist

build_and_pack build-release-linux -DCMAKE_INSTALL_PREFIX=/usr -DPRELTATRACE_DEBIAN_PACKAGES=ON
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' build-release-linux/CPackConfig.cmake)
cmake -DPACKAGE_DIR="$PWD/dist" -DVERSION="$version" -DSOURCE_DIR="$PWD" \
      -DWORK_DIR="$PWD/build-release-linux/check" -P tests/package/CheckDebianPackages.cmake

windows_zip 64 mingw-w64-x86_64.cmake x86_64-w64-mingw32-g++-posix /usr/lib/wine/wine64 \
  "g++-mingw-w64-x86-64-posix wine64"
windows_zip 32 mingw-w64-i686.cmake i686-w64-mingw32-g++-posix /usr/lib/wine/wine \
  "g++-mingw-w64-i686-posix wine32:i386"

echo "Packages in dist/:"
ls -l dist
