#!/usr/bin/env bash
# Runs the tests of a build directory:
#   scripts/run-ctest.sh BUILD_DIR [LABEL_REGEX_TO_LEAVE_OUT] [ctest options...]
#
# A unit test that fails fails the run. A test that drives a real desktop (label "desktop":
# Xvfb, tray hosts, Wine) can lose a race with a loaded machine, so a failing one runs once
# more; a real fault fails twice.
set -euo pipefail
build=$1
leave_out=${2:-}
shift $(($# < 2 ? $# : 2))
common=(--test-dir "$build" --output-on-failure -j"$(nproc)" --timeout 600 --no-tests=ignore "$@")
if [[ -n "$leave_out" ]]; then
  ctest "${common[@]}" -LE "desktop|$leave_out"
  ctest "${common[@]}" -L desktop -LE "$leave_out" --repeat until-pass:2
else
  ctest "${common[@]}" -LE desktop
  ctest "${common[@]}" -L desktop --repeat until-pass:2
fi
