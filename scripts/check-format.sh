#!/usr/bin/env bash
# Checks that every tracked C++ source is formatted as .clang-format says, with Debian 12's
# clang-format (14): another major version formats some constructs differently, so it is
# refused rather than trusted. Lists the files that differ; fix them with
#   git ls-files '*.cpp' '*.h' | xargs clang-format -i
set -euo pipefail
cd "$(dirname "$0")/.."
want=14
format=$(command -v "clang-format-$want" || command -v clang-format || true)
if [[ -z "$format" ]]; then
  echo "clang-format is not installed (scripts/deps.sh --test installs it)" >&2
  exit 1
fi
version=$("$format" --version)
if [[ ! "$version" =~ version\ $want\. ]]; then
  echo "clang-format $want is needed, found: $version" >&2
  exit 1
fi
if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  echo "not a git work tree: no tracked sources to check" >&2
  exit 1
fi
mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
# One run over all of them; each place that differs is reported as FILE:LINE:COL: error.
if out=$("$format" --dry-run --Werror "${files[@]}" 2>&1); then
  echo "${#files[@]} sources formatted"
  exit 0
fi
echo "not formatted as .clang-format says (clang-format -i FILE):" >&2
grep -o '^[^:]*:[0-9]*:[0-9]*: error' <<<"$out" | cut -d: -f1 | sort -u | sed 's/^/  /' >&2
exit 1
