#!/usr/bin/env bash
# Cross-builds the core, the Windows platform layer, hakarin-report and their test suites
# for 64-bit Windows (mingw-w64, no Qt) and runs the tests under Wine. Needs no display: the Wine
# prefix is private to the build directory, made afresh once per run, and uses Wine's
# null graphics driver, so hidden windows work without an X server.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh --windows
jobs=$(nproc)
build=build-win
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHAKARIN_GUI=OFF -DHAKARIN_BENCH=OFF -DHAKARIN_WERROR=ON >/dev/null
cmake --build "$build" -j"$jobs"

export WINEPREFIX="$PWD/$build/wineprefix"
# This prefix is the run's own: the shut-down test may end everything in it.
export HAKARIN_PRIVATE_WINE_PREFIX=1
export WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko: nothing here needs them, and their installers would ask.
export WINEDLLOVERRIDES="mscoree,mshtml="
export HOME="${HOME:-$PWD/$build}"
unset DISPLAY WAYLAND_DISPLAY

rm -rf "$WINEPREFIX"
stop_wine() { wineserver -k >/dev/null 2>&1 || true; }
trap stop_wine EXIT
timeout 180 wineboot -i >/dev/null 2>&1
timeout 60 wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
# The driver is taken when Wine's desktop process starts: end the one wineboot started.
wineserver -k
timeout 60 wineserver -w
# One Wine server for the whole run, instead of one start per test program. Its system
# programs (services, the desktop) start now, on /dev/null: started by a test program they
# would inherit its output pipe and keep CTest waiting for its end.
wineserver -p
timeout 60 wine cmd /c exit </dev/null >/dev/null 2>&1
scripts/run-ctest.sh "$build"

