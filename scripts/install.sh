#!/usr/bin/env bash
# Installs Hakarin for the current user: hakarin and hakarin-report into one directory the
# user can write (the programs keep their logs and settings beside themselves), a menu
# entry whose actions open the report, the options and the about window or end the
# program (for desktops without a notification area), the icon at the sizes menus use,
# and an autostart entry so that the tray program starts at login and, ended by the
# session, records END at logout.
#
#   scripts/install.sh [--prefix DIR] [--build-dir DIR]
#
#   --prefix DIR     where the programs go (default: ~/.local/share/hakarin)
#   --build-dir DIR  install the programs already built in DIR instead of making a
#                    release build in build/
set -euo pipefail
cd "$(dirname "$0")/.."

usage() { sed -n '2,11s/^# \{0,1\}//p' "$0"; }

data_home="${XDG_DATA_HOME:-$HOME/.local/share}"
config_home="${XDG_CONFIG_HOME:-$HOME/.config}"
prefix="$data_home/hakarin"
build_dir=""
while [[ $# -gt 0 ]]; do
  case "$1" in
    --prefix) prefix="${2:?--prefix needs a directory}"; shift 2 ;;
    --prefix=*) prefix="${1#*=}"; shift ;;
    --build-dir) build_dir="${2:?--build-dir needs a directory}"; shift 2 ;;
    --build-dir=*) build_dir="${1#*=}"; shift ;;
    -h | --help) usage; exit 0 ;;
    *) echo "install.sh: unknown argument: $1" >&2; usage >&2; exit 2 ;;
  esac
done

# The entries name the directory in their Exec line; keep it to characters that need no
# escaping there.
case "$prefix" in
  *[\"\`\$\\%]* | *$'\n'*)
    echo "install.sh: the directory may not contain \" \` \$ \\ % or a line break: $prefix" >&2
    exit 2 ;;
esac

if [[ -z "$build_dir" ]]; then
  scripts/deps.sh
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DHAKARIN_TESTS=OFF -DHAKARIN_BENCH=OFF >/dev/null
  cmake --build build --target hakarin hakarin-report
  build_dir=build
fi
if [[ ! -x "$build_dir/hakarin" ]]; then
  echo "install.sh: $build_dir/hakarin is not built" >&2
  exit 1
fi

mkdir -p "$prefix"
prefix="$(cd "$prefix" && pwd)"

# Copies beside the target, then renames over it: a running hakarin keeps its old file.
put() {
  local from="$1" to="$2" mode="$3"
  install -m "$mode" "$from" "$to.new.$$"
  mv -f "$to.new.$$" "$to"
}

put "$build_dir/hakarin" "$prefix/hakarin" 755
if [[ -x "$build_dir/hakarin-report" ]]; then
  put "$build_dir/hakarin-report" "$prefix/hakarin-report" 755
else
  echo "install.sh: $build_dir/hakarin-report is not built; installing the tray program only" >&2
fi
# The icon, drawn for each size (resources/icons/hakarin-SIZE.png), in the user's icon theme.
icons="$data_home/icons/hicolor"
for icon in resources/icons/hakarin-*.png; do
  size=${icon##*-}
  size=${size%.png}
  mkdir -p "$icons/${size}x${size}/apps"
  put "$icon" "$icons/${size}x${size}/apps/hakarin.png" 644
done

# The menu entry, with actions that hand their command to the running program (or start
# it), and the autostart entry, which is its [Desktop Entry] group alone (one Exec= line, no
# actions), are made from the template the Debian package fills in too. The replacements
# are quoted, so no character of the directory is special.
entry() {
  local text
  text=$(<resources/hakarin.desktop.in)
  text=${text//@EXEC@/"\"$prefix/hakarin\""}
  text=${text//@TRYEXEC@/"$prefix/hakarin"}
  printf '%s\n' "$text"
}
autostart_entry() {
  local text line
  text=$(entry)
  text=${text%%$'\n'\[Desktop Action *}
  while IFS= read -r line; do
    [[ "$line" == Actions=* ]] || printf '%s\n' "$line"
  done <<<"${text%$'\n'}"
}
mkdir -p "$data_home/applications" "$config_home/autostart"
entry >"$data_home/applications/hakarin.desktop"
autostart_entry >"$config_home/autostart/hakarin.desktop"

cat <<EOF
Hakarin is installed in $prefix
  menu entry: $data_home/applications/hakarin.desktop
  autostart:  $config_home/autostart/hakarin.desktop
It starts at your next login. To start it now: "$prefix/hakarin" &
EOF
