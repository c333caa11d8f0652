#!/usr/bin/env bash
# Runs the tests of a build directory:
#   scripts/run-ctest.sh BUILD_DIR [LABEL_REGEX_TO_LEAVE_OUT] [ctest options...]
#
# A unit test that fails fails the run. A test that drives a real desktop (label "desktop":
# Xvfb, tray hosts, Wine, where a loaded machine now and then ends a Wine process at its
# start with no output) can lose a race with a loaded machine, so a failing one runs up to
# twice more; a real fault fails every time.
set -euo pipefail
build=$1
leave_out=${2:-}
shift $(($# < 2 ? $# : 2))
common=(--test-dir "$build" --output-on-failure -j"$(nproc)" --timeout 600 --no-tests=ignore "$@")
if [[ -n "$leave_out" ]]; then
  ctest "${common[@]}" -LE "desktop|$leave_out"
  ctest "${common[@]}" -L desktop -LE "$leave_out" --repeat until-pass:3
else
  ctest "${common[@]}" -LE desktop
  ctest "${common[@]}" -L desktop --repeat until-pass:3
fi
