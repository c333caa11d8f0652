#!/usr/bin/env bash
# Cross-builds the Windows programs (hakarin.exe, hakarin-report.exe) and the test suites
# for 64-bit Windows (mingw-w64, no Qt) and runs the tests under Wine, in three private Wine
# prefixes made afresh in the build directory on every run:
#  1. the core, platform, handler and report suites with Wine's null graphics driver (no
#     display needed: hidden windows work without an X server);
#  2. the Win32 program itself (label win32_display) on an Xvfb display of its own, with a
#     Japanese locale and Japanese fonts, as a Japanese user's Windows shows it; its
#     screenshots land in build-win/tests/screenshots;
#  3. the installer and the zip (tests/win32/installer_test.sh), in a third prefix.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh --windows
jobs=$(nproc)
build=build-win
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHAKARIN_GUI=OFF -DHAKARIN_BENCH=OFF -DHAKARIN_WERROR=ON >/dev/null
cmake --build "$build" -j"$jobs"

. scripts/wine-session.sh
export WINEPREFIX="$PWD/$build/wineprefix"
# This prefix is the run's own: the shut-down test may end everything in it.
export HAKARIN_PRIVATE_WINE_PREFIX=1
export WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko: nothing here needs them, and their installers would ask.
export WINEDLLOVERRIDES="mscoree,mshtml="
export HOME="${HOME:-$PWD/$build}"
unset DISPLAY WAYLAND_DISPLAY

# 1. The suites with Wine's null graphics driver.
rm -rf "$WINEPREFIX"
trap wine_session_stop EXIT
timeout 180 wineboot -i >/dev/null 2>&1
timeout 60 wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
# The driver is taken when Wine's desktop process starts: end the one wineboot started.
wine_session_server
scripts/run-ctest.sh "$build" win32_display
wineserver -k

# 2. The Win32 program on a display. The Japanese locale from Debian's locales package,
# made into the build directory when the system has none (no root needed).
if ! locale -a 2>/dev/null | grep -qix 'ja_JP.utf8'; then
  if [[ ! -d "$build/locale/ja_JP.UTF-8" ]]; then
    mkdir -p "$build/locale"
    localedef -i ja_JP -f UTF-8 "$build/locale/ja_JP.UTF-8"
  fi
  export LOCPATH="$PWD/$build/locale"
fi
# (The shell itself does not look in LOCPATH: its complaint about the locale is dropped.)
{
  export LANG=ja_JP.UTF-8
  unset LC_ALL LC_CTYPE LC_MESSAGES
} 2>/dev/null
export WINEPREFIX="$PWD/$build/wineprefix-display"
rm -rf "$WINEPREFIX" "$build/tests/screenshots"
wine_session_display
timeout 180 wineboot -i >/dev/null 2>&1
reg() { timeout 60 wine reg add "$@" /f >/dev/null 2>&1; }
# The windows' face and the system's Japanese face, by the proportional IPA P Gothic of
# Debian's fonts-ipafont-gothic; Wine draws the windows' frames itself (there is no window
# manager), and does not wait for one when a window goes.
reg 'HKCU\Software\Wine\Fonts\Replacements' /v 'ＭＳ Ｐゴシック' /t REG_SZ /d IPAPGothic
reg 'HKCU\Software\Wine\Fonts\Replacements' /v 'MS UI Gothic' /t REG_SZ /d IPAPGothic
reg 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ /d N
reg 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N
# The glyphs of the title bars' buttons (Marlett, from fonts-wine), where this Wine does not
# find them itself.
if [[ -f /usr/share/wine/fonts/marlett.ttf ]]; then
  cp /usr/share/wine/fonts/marlett.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
fi
wine_session_server
ctest --test-dir "$build" --output-on-failure --timeout 600 --no-tests=error -L win32_display \
  --repeat until-pass:2
# The screenshots for docs/, as PNG.
for bmp in "$build"/tests/screenshots/*.bmp; do
  [[ -e "$bmp" ]] && convert "$bmp" "${bmp%.bmp}.png" && rm "$bmp"
done


# 3. The packages made from this build (scripts/package-windows.sh): the zip's files, the
# installer's tables, and the installer under Wine, in a prefix and on a display of its own.
tests/win32/installer_test.sh "$build"
