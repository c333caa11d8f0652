#!/usr/bin/env bash
# Removes what scripts/install.sh put in place: the programs, the menu and autostart
# entries and the icons. The logs (HK*.dat) and the settings (HK.ini) stay where they are;
# the directory goes only when nothing else is left in it.
#
#   scripts/uninstall.sh [--prefix DIR]
#
#   --prefix DIR   the directory given to install.sh (default: ~/.local/share/hakarin)
set -euo pipefail

usage() { sed -n '2,8s/^# \{0,1\}//p' "$0"; }

data_home="${XDG_DATA_HOME:-$HOME/.local/share}"
config_home="${XDG_CONFIG_HOME:-$HOME/.config}"
prefix="$data_home/hakarin"
while [[ $# -gt 0 ]]; do
  case "$1" in
    --prefix) prefix="${2:?--prefix needs a directory}"; shift 2 ;;
    --prefix=*) prefix="${1#*=}"; shift ;;
    -h | --help) usage; exit 0 ;;
    *) echo "uninstall.sh: unknown argument: $1" >&2; usage >&2; exit 2 ;;
  esac
done

if [[ -d "$prefix" ]]; then
  prefix="$(cd "$prefix" && pwd)"
  # The running instance holds a lock on this directory for its whole run.
  if flock -n "$prefix" true 2>/dev/null; then
    rm -f "$prefix/.forminitform.lock"  # the lock file of earlier versions
  else
    echo "uninstall.sh: Hakarin is running; it records END when it ends, as usual" >&2
  fi
  # hakarin.png: left by installs that put the icon beside the programs.
  rm -f "$prefix/hakarin" "$prefix/hakarin-report" "$prefix/hakarin.png"
fi

# The entries, and the icons with them, are removed only when they are the ones for this
# directory.
menu_entry="$data_home/applications/hakarin.desktop"
for entry in "$menu_entry" "$config_home/autostart/hakarin.desktop"; do
  [[ -f "$entry" ]] || continue
  if grep -qxF "Exec=\"$prefix/hakarin\"" "$entry"; then
    rm -f "$entry"
  else
    echo "uninstall.sh: left $entry: it starts Hakarin from another directory" >&2
  fi
done
if [[ ! -e "$menu_entry" ]]; then
  rm -f "$data_home"/icons/hicolor/*/apps/hakarin.png
fi

if [[ -d "$prefix" ]]; then
  if rmdir "$prefix" 2>/dev/null; then
    echo "Hakarin is removed."
  else
    echo "Hakarin is removed. Your logs and settings stay in $prefix"
  fi
else
  echo "Hakarin is removed."
fi
