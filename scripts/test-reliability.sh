#!/usr/bin/env bash
# The reliability tests, run by scripts/test.sh after the ordinary suites:
#   1. the crash, full-disk and race harnesses against the real program (label
#      "reliability" of the build directory given, default build-test);
#   2. every test suite built once with AddressSanitizer and UndefinedBehaviorSanitizer
#      (build-asan), but for the tests that start a whole desktop shell (label "host");
#   3. each fuzz target for a bounded time (scripts/fuzz.sh; HAKARIN_FUZZ_SECONDS, default 20).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-test}
scripts/deps.sh --test
jobs=$(nproc)
timings=()
phase_start=$SECONDS
phase_done() {
  timings+=("$1: $((SECONDS - phase_start)) s")
  phase_start=$SECONDS
}

if [[ ! -f "$build/CMakeCache.txt" ]]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHAKARIN_WERROR=ON >/dev/null
fi
cmake --build "$build" -j"$jobs"
ctest --test-dir "$build" -L reliability --output-on-failure -j"$jobs" --timeout 600
phase_done "crash, full-disk and race harnesses"

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHAKARIN_SANITIZE=ON \
  -DHAKARIN_WERROR=ON -DHAKARIN_BENCH=OFF >/dev/null
cmake --build build-asan -j"$jobs"
# libfaketime, preloaded by the process tests, comes before the ASan runtime; what the
# system libraries under Qt keep to the end of the process is suppressed (quietly: the
# tests read what the program says on stderr). The full stack walk of every allocation
# lets a suppression see past the libraries that the quick walk cannot cross. The
# sanitized programs are several times slower: the tests' limits are scaled up for them
# (tests/support/deadlines.py), on top of the factor a slow machine may have set.
time_factor=$(awk -v f="${HAKARIN_TEST_TIME_FACTOR:-1}" 'BEGIN { print f * 4 }')
HAKARIN_TEST_TIME_FACTOR=$time_factor \
  ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=1:fast_unwind_on_malloc=0 \
  LSAN_OPTIONS=suppressions=$PWD/tests/reliability/lsan.supp:print_suppressions=0 \
  UBSAN_OPTIONS=print_stacktrace=1 \
  scripts/run-ctest.sh build-asan "reliability|host"
phase_done "every suite under ASan and UBSan"

scripts/fuzz.sh "${HAKARIN_FUZZ_SECONDS:-20}"
phase_done "fuzzing"

printf '%s\n' "${timings[@]}"
