#!/usr/bin/env bash
# Builds everything with warnings as errors and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh --test
# The font caches made valid once, at the real time: caches that a package install or an
# earlier run left stale would otherwise be rebuilt by the programs the suites start.
# fontconfig leaves a cache alone for ten minutes while a lock of a program killed during
# its rewrite is there; the suites still pass then, only slower.
fc-cache || echo "fc-cache could not make every font cache valid; the tests run on" >&2
jobs=$(nproc)
build=build-test
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHAKARIN_WERROR=ON >/dev/null
cmake --build "$build" -j"$jobs"
scripts/run-ctest.sh "$build" reliability
# The core and the Windows program, cross-built for Windows and run under Wine.
scripts/test-windows.sh
# Crash, full-disk and race harnesses; every suite under ASan/UBSan; fuzzing.
scripts/test-reliability.sh "$build"
# Every tracked C++ source formatted as .clang-format says (last, so a slip of layout
# does not hide what the tests find).
scripts/check-format.sh
