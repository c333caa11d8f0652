#!/usr/bin/env bash
# Builds the Debian package of Hakarin: a build whose programs keep each user's logs and
# settings in the user's data directory (HAKARIN_DATA_DIR=xdg), with Debian's build flags,
# installed under /usr and packed by CPack. Prints the path of the .deb.
#
#   scripts/package.sh [--build-dir DIR] [--jobs N]
#
#   --build-dir DIR  where to build (default: build-package); the package lands in
#                    DIR/package/
#   --jobs N         parallel compile jobs (default: the number of processors)
set -euo pipefail
cd "$(dirname "$0")/.."

usage() { sed -n '2,10s/^# \{0,1\}//p' "$0"; }

build=build-package
jobs=$(nproc)
while [[ $# -gt 0 ]]; do
  case "$1" in
    --build-dir) build="${2:?--build-dir needs a directory}"; shift 2 ;;
    --build-dir=*) build="${1#*=}"; shift ;;
    --jobs) jobs="${2:?--jobs needs a number}"; shift 2 ;;
    --jobs=*) jobs="${1#*=}"; shift ;;
    -h | --help) usage; exit 0 ;;
    *) echo "package.sh: unknown argument: $1" >&2; usage >&2; exit 2 ;;
  esac
done

scripts/deps.sh --package

# Debian's flags: optimised, with debugging data that CPack strips, and hardened (fortified
# functions, stack protector, read-only relocations bound at load, position-independent).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None \
  -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
  -DCMAKE_INSTALL_PREFIX=/usr -DHAKARIN_DATA_DIR=xdg \
  -DHAKARIN_GUI=ON -DHAKARIN_TESTS=OFF -DHAKARIN_BENCH=OFF >/dev/null
cmake --build "$build" -j"$jobs" >/dev/null
rm -f "$build"/package/hakarin_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/package/hakarin_*.deb
