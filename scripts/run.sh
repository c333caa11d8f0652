#!/usr/bin/env bash
# Builds Hakarin and runs it. Works without a display: it then records START and END
# and says on stderr that no tray icon can be shown.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DHAKARIN_TESTS=OFF -DHAKARIN_BENCH=OFF >/dev/null
# Ninja's progress goes away; a build error is shown in full.
if ! log=$(cmake --build build --target hakarin hakarin-report 2>&1); then
  printf '%s\n' "$log" >&2
  exit 1
fi
exec build/hakarin "$@"
