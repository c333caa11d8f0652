#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Hakarin need.
# Quick and silent when everything is installed already.
set -euo pipefail

# Building and running the program.
RUN_PACKAGES=(
  cmake ninja-build g++ pkg-config
  libcli11-dev nlohmann-json3-dev
  unicode-data  # EastAsianWidth.txt, for the widths in hakarin-report's text table
  qt6-base-dev qt6-base-dev-tools libgl-dev libxcb1-dev
  libx11-dev libxext-dev  # the X server's IDLETIME counter (XSync), for time without input
  # Time without input on Wayland: wayland-client and wayland-scanner, and the two idle
  # protocols (ext-idle-notify-v1; KDE's org_kde_kwin_idle, the one sway offers).
  libwayland-dev wayland-protocols plasma-wayland-protocols
  qt6-base-private-dev  # Qt's Wayland connection, for dialogs marked modal for GNOME
  qt6-qpa-plugins qt6-wayland qt6-translations-l10n
  fonts-noto-cjk
  fonts-ipafont-gothic
)
# Testing on top of that.
TEST_PACKAGES=(
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  faketime xvfb xauth x11-utils xdotool trayer strace
  fontconfig  # fc-cache: scripts/test.sh makes the font caches valid before the suites
  xfce4-panel xfwm4 lxqt-panel openbox sway waybar grim wtype weston
  kwin-x11 kwin-style-breeze mutter
  gnome-shell gnome-shell-extension-appindicator gnome-screenshot
  at-spi2-core python3-pyatspi gir1.2-atspi-2.0
  python3 python3-dbusmock dbus dbus-x11
  imagemagick
  time
  desktop-file-utils
  clang-14 libclang-rt-14-dev
  clang-format
  syncthing util-linux
  libreoffice-calc-nogui
)

# Making the Debian package (scripts/package.sh): dpkg-shlibdeps and dpkg-buildflags.
PACKAGE_PACKAGES=(
  "${RUN_PACKAGES[@]}"
  dpkg-dev
)
# Checking the package on top of that: lint, AppStream and desktop entry checks, manual
# pages, what a binary is.
PACKAGE_TEST_PACKAGES=(
  lintian appstream desktop-file-utils man-db file
)

# Cross-building the Windows programs and testing them under Wine (scripts/test-windows.sh):
# on a display of their own, in a Japanese locale, with Japanese fonts and Wine's own
# (the glyphs of the title bars' buttons), the screenshots made PNG.
WINDOWS_PACKAGES=(
  cmake ninja-build g++-mingw-w64-x86-64-posix googletest wine wine64 python3
  libcli11-dev nlohmann-json3-dev unicode-data
  xvfb locales fonts-ipafont-gothic fonts-wine imagemagick
  xdotool  # keys typed into a Wine window, for the time without input
  msitools wixl zip unzip
)

want=("${RUN_PACKAGES[@]}")
if [[ "${1:-}" == "--test" ]]; then
  want+=("${TEST_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}" "${PACKAGE_TEST_PACKAGES[@]}")
fi
if [[ "${1:-}" == "--package" ]]; then want=("${PACKAGE_PACKAGES[@]}"); fi
if [[ "${1:-}" == "--windows" ]]; then want=("${WINDOWS_PACKAGES[@]}"); fi

missing=()
for p in "${want[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}" >&2
SUDO=()
if [[ $(id -u) -ne 0 ]]; then SUDO=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
# Another install may hold the package manager's lock: wait for it (up to 15 minutes)
# rather than fail. apt-get waits for dpkg's lock itself; the lock of the package lists,
# which `update` takes, is waited for here.
wait_lock=(-o DPkg::Lock::Timeout=900)
updated=0
for _ in $(seq 90); do
  if out=$("${SUDO[@]}" apt-get update -qq "${wait_lock[@]}" 2>&1); then
    updated=1
    break
  fi
  if ! grep -qi 'could not get lock\|unable to lock' <<<"$out"; then
    echo "$out" >&2
    exit 1
  fi
  sleep 10
done
if [[ $updated -eq 0 ]]; then
  echo "The package lists stayed locked for 15 minutes; nothing was installed:" >&2
  echo "$out" >&2
  exit 1
fi
"${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${wait_lock[@]}" "${missing[@]}" >/dev/null
