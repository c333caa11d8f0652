#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer + UndefinedBehaviorSanitizer) in
# build-fuzz and runs each for a bounded time, starting from the committed seed corpus.
#
#   scripts/fuzz.sh [seconds per target]     (default 20)
#
# Inputs that find new paths are kept in build-fuzz/corpus/<target>, so later runs go on
# from there; a failing input is written to build-fuzz/crash-<target>-*. To fuzz one
# target for longer, in two processes (their logs go to build-fuzz/fuzz-<n>.log):
#   cd build-fuzz && fuzz/fuzz_log_reader -max_total_time=3600 -jobs=2 -workers=2 \
#       corpus/log_reader ../tests/fuzz/corpus/log_reader
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
scripts/deps.sh --test

targets=(log_reader settings_reader report)
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++-14 -DHAKARIN_FUZZ=ON -DHAKARIN_SANITIZE=ON \
  -DHAKARIN_WERROR=ON -DHAKARIN_BENCH=OFF >/dev/null
cmake --build build-fuzz --target "${targets[@]/#/fuzz_}"

for t in "${targets[@]}"; do
  mkdir -p "build-fuzz/corpus/$t"
  echo "fuzz_$t: ${seconds} s" >&2
  "build-fuzz/fuzz/fuzz_$t" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="build-fuzz/crash-$t-" "build-fuzz/corpus/$t" "tests/fuzz/corpus/$t" \
    2>"build-fuzz/fuzz_$t.log" || { tail -n 60 "build-fuzz/fuzz_$t.log" >&2; exit 1; }
  grep -E '^stat::number_of_executed_units|^Done' "build-fuzz/fuzz_$t.log" >&2 || true
done
echo "fuzzing: ${#targets[@]} targets, ${seconds} s each, no failure" >&2
