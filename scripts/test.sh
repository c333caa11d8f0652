#!/usr/bin/env bash
# Builds everything with warnings as errors and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh --test
jobs=$(nproc)
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHAKARIN_WERROR=ON >/dev/null
cmake --build build-test -j"$jobs"
# A test that fails is run once more: the desktop tests under Xvfb can lose a race with a
# loaded machine; a real fault fails twice.
ctest --test-dir build-test --output-on-failure -j"$jobs" --timeout 600 --repeat until-pass:2
# The core and the Windows platform layer, cross-built for Windows and run under Wine.
scripts/test-windows.sh
scripts/test-reliability.sh  # crash, full-disk and race harnesses; every suite under ASan/UBSan; fuzzing
