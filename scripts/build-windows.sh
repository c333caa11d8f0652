#!/usr/bin/env bash
# Builds the programs for a Windows PC on Debian: hakarin.exe and hakarin-report.exe, 64-bit,
# statically linked (they need no DLL beside them) and stripped, in build-windows/Hakarin/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh --windows
build=build-windows
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DHAKARIN_TESTS=OFF -DHAKARIN_BENCH=OFF >/dev/null
cmake --build "$build" --target hakarin hakarin-report
mkdir -p "$build/Hakarin"
for exe in hakarin.exe hakarin-report.exe; do
  x86_64-w64-mingw32-strip -o "$build/Hakarin/$exe" "$build/$exe"
done
ls -l "$build/Hakarin"
