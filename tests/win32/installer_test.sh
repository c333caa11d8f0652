#!/usr/bin/env bash
# The Windows packages of scripts/package-windows.sh, made from the cross build BUILD_DIR
# (default build-win), checked as a user meets them:
#  - the zip holds the two programs and the read-me, and nothing else;
#  - the installer's tables ask for no elevation and install per user, into
#    %LOCALAPPDATA%\Programs\Hakarin, with the Start menu shortcut and the Run value;
#  - under Wine, in one throw-away prefix on an Xvfb display of its own: an older package
#    installs with `msiexec /i ... /qn` (files, shortcut, Run value, the entry in Apps); the
#    newer one upgrades it while the program runs, ending it first (END in its log), replacing
#    the programs and keeping the user's files beside them; `msiexec /x ... /qn` ends the
#    program again and removes what the package put there, keeping the logs and settings.
#
#   tests/win32/installer_test.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-win}
work="$PWD/$build/installer-test"
rm -rf "$work"
mkdir -p "$work"

failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}
check() { # check DESCRIPTION COMMAND...
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else fail "$what"; fi
}

# --- The packages: the newer from the build; the older from a build whose report tool is
# another program, so that the upgrade is seen to replace it. ---
scripts/package-windows.sh --build-dir "$build" --version 1.0.1 --out "$work/new" >"$work/new.txt"
mkdir "$work/older-build"
cp "$build/hakarin.exe" "$work/older-build/hakarin.exe"
cp "$build/hakarin.exe" "$work/older-build/hakarin-report.exe"
scripts/package-windows.sh --build-dir "$work/older-build" --version 1.0.0 --out "$work/old" \
  >"$work/old.txt"
new_msi=$(sed -n 1p "$work/new.txt")
new_zip=$(sed -n 2p "$work/new.txt")
old_msi=$(sed -n 1p "$work/old.txt")
check "the paths printed are the packages" test "$new_msi" = "$work/new/hakarin-1.0.1-x64.msi" \
  -a "$new_zip" = "$work/new/hakarin-1.0.1-windows.zip" -a -f "$new_msi" -a -f "$new_zip"

# --- The zip. ---
zip_list=$(unzip -Z1 "$new_zip" | sort | tr '\n' ' ')
expected="Hakarin/ Hakarin/hakarin-report.exe Hakarin/hakarin.exe Hakarin/readme.txt "
[[ -f LICENSE ]] && expected="Hakarin/ Hakarin/LICENSE.txt Hakarin/hakarin-report.exe Hakarin/hakarin.exe Hakarin/readme.txt "
check "the zip holds the programs and the read-me only ($zip_list)" test "$zip_list" = "$expected"
mkdir "$work/unzipped"
unzip -q "$new_zip" -d "$work/unzipped"
readme="$work/unzipped/Hakarin/readme.txt"
check "the read-me is Japanese UTF-8 with a byte-order mark and CRLF lines, of this version" \
  bash -c "head -c 3 '$readme' | od -An -tx1 | grep -q 'ef bb bf' &&
           grep -q 'Ver1.0.1' '$readme' && grep -q 'shell:startup' '$readme' &&
           ! grep -qv \$'\r\$' '$readme' && iconv -f utf-8 -t utf-8 '$readme' >/dev/null"
# (The zip and the installer carry the same stripped programs: the installed ones are
# compared with the zip's below.)
for exe in hakarin.exe hakarin-report.exe; do
  check "the zip's $exe is a Windows program" test "$(head -c 2 "$work/unzipped/Hakarin/$exe")" = MZ
done

# --- The installer's tables. ---
table() { msiinfo export "$new_msi" "$1" | tail -n +4; }
check "msiinfo reads every table" bash -c "msiinfo tables '$new_msi' >/dev/null"
check "no elevation asked (word count 10: compressed, no elevation)" \
  bash -c "msiinfo suminfo '$new_msi' | grep -qx 'Source: 10 (a)'"
check "per user (ALLUSERS 2 with MSIINSTALLPERUSER 1)" \
  bash -c "msiinfo export '$new_msi' Property | grep -qxP 'ALLUSERS\t2\r?' &&
           msiinfo export '$new_msi' Property | grep -qxP 'MSIINSTALLPERUSER\t1\r?'"
check "installs into LocalAppDataFolder\\Programs\\Hakarin" \
  bash -c "msiinfo export '$new_msi' Directory | grep -qP '^INSTALLDIR\tProgramsFolder\tHakarin' &&
           msiinfo export '$new_msi' Directory | grep -qP '^ProgramsFolder\tLocalAppDataFolder\tPrograms'"
check "the Start menu shortcut and the Run value" \
  bash -c "msiinfo export '$new_msi' Shortcut | grep -qP '^StartMenuShortcut\tProgramMenuFolder\tHakarin\t' &&
           msiinfo export '$new_msi' Registry | grep -qF 'Software\\Microsoft\\Windows\\CurrentVersion\\Run	Hakarin	\"[INSTALLDIR]hakarin.exe\"'"
check "the version, and an upgrade of every older one" \
  bash -c "msiinfo export '$new_msi' Property | grep -qxP 'ProductVersion\t1.0.1\r?' &&
           msiinfo export '$new_msi' Upgrade | grep -qP '\t1.0.1\t\t1\t\tWIX_UPGRADE_DETECTED'"

# --- Under Wine: one prefix of its own, on a display of its own. ---
export WINEPREFIX="$work/prefix" WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko (their installers would ask), and no menu entries made on this machine
# for the prefix's shortcuts.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export HOME="${HOME:-$work}"
unset WAYLAND_DISPLAY
display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
xvfb_pid=$!
program_pid=
stop_all() {
  [[ -z "$program_pid" ]] || kill "$program_pid" 2>/dev/null || true
  wineserver -k >/dev/null 2>&1 || true
  kill "$xvfb_pid" 2>/dev/null || true
  rm -f "$display_file"
}
trap stop_all EXIT
for _ in $(seq 100); do
  [[ -s "$display_file" ]] && break
  sleep 0.1
done
export DISPLAY=":$(head -n 1 "$display_file")"
timeout 180 wineboot -i >/dev/null 2>&1
# One Wine server for the whole run; its system programs start now, on /dev/null.
wineserver -k
timeout 60 wineserver -w
wineserver -p
timeout 60 wine cmd /c exit </dev/null >/dev/null 2>&1

win() { timeout 120 wine "$@" </dev/null 2>/dev/null | tr -d '\r'; }
local_app_data=$(win cmd /c echo %LOCALAPPDATA%)
dir=$(winepath -u "$local_app_data\\Programs\\Hakarin" 2>/dev/null)
start_menu=$(winepath -u "$(win cmd /c echo %APPDATA%)\\Microsoft\\Windows\\Start Menu\\Programs" 2>/dev/null)
run_value() { win reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Run' /v Hakarin || true; }
# The entries in Apps, as `key<TAB>DisplayName<TAB>DisplayVersion` lines.
apps() {
  local root
  for root in HKCU HKLM; do
    # (Per user on Windows; Wine keeps the entries of every install in HKLM.)
    win reg query "$root\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall" /s || true
  done | awk '/^HK/ {key=$0} /DisplayName/ && /Hakarin/ {print key}' | sort -u
}
app_value() { { win reg query "$1" /v "$2" || true; } | awk -v v="$2" '$1 == v {print $3}'; }
msiexec() { timeout 300 wine msiexec "$@" </dev/null >/dev/null 2>&1; }
month_log() { echo "$dir/HK$(date +%Y%m).dat"; }
last_kind() { [[ -f "$(month_log)" ]] && tail -n 1 "$(month_log)" | tr -d '\r' | awk -F, '{print $NF}'; }
# Starts the installed program and waits for its START.
start_program() {
  rm -f "$(month_log)"
  (cd "$dir" && exec wine "$dir/hakarin.exe" </dev/null >/dev/null 2>&1) &
  program_pid=$!
  for _ in $(seq 300); do
    [[ "$(last_kind)" == 1 ]] && return 0
    sleep 0.1
  done
  return 1
}
# Whether the program started by start_program has ended, within a few seconds.
program_ended() {
  for _ in $(seq 100); do
    kill -0 "$program_pid" 2>/dev/null || return 0
    sleep 0.1
  done
  return 1
}

# 1. The older package.
check "msiexec /i installs the older package" msiexec /i "$(winepath -w "$old_msi")" /qn
check "installed into %LOCALAPPDATA%\\Programs\\Hakarin ($dir)" \
  test -f "$dir/hakarin.exe" -a -f "$dir/hakarin-report.exe"
check "the Start menu shortcut" test -f "$start_menu/Hakarin.lnk"
run_names_program() { run_value | grep -qiF "\"$local_app_data\\Programs\\Hakarin\\hakarin.exe\""; }
check "the Run value starts the installed program at sign-in" run_names_program
mapfile -t entries < <(apps)
check "one entry in Apps (${#entries[@]})" test "${#entries[@]}" = 1
if [[ ${#entries[@]} == 1 ]]; then
  check "its version is the older package's" test "$(app_value "${entries[0]}" DisplayVersion)" = 1.0.0
  check "its uninstaller is msiexec's" \
    test -n "$(win reg query "${entries[0]}" /v UninstallString | grep -i 'msiexec.exe /x')"
fi

# 2. The newer package over it, while the program runs, with the user's files beside it.
check "the installed program starts and records START" start_program
printf '2\r\n"1998/01/05",2,"08:00:00",1\r\n"1998/01/05",2,"17:00:00",2\r\n' >"$dir/HK199801.dat"
printf '30,3,2,2\r\n' >"$dir/HK.ini"
printf '[x]\r\n' >"$dir/hakarin.ini"
cp "$dir/HK199801.dat" "$dir/HK.ini" "$dir/hakarin.ini" "$work/"
check "msiexec /i upgrades to the newer package" msiexec /i "$(winepath -w "$new_msi")" /qn
check "the upgrade ended the running program first" program_ended
check "which recorded END" test "$(last_kind)" = 2
check "the upgrade replaced the programs" \
  bash -c "cmp -s '$dir/hakarin-report.exe' '$work/unzipped/Hakarin/hakarin-report.exe' &&
           cmp -s '$dir/hakarin.exe' '$work/unzipped/Hakarin/hakarin.exe'"
for f in HK199801.dat HK.ini hakarin.ini; do
  check "the upgrade kept $f" cmp -s "$dir/$f" "$work/$f"
done
mapfile -t entries < <(apps)
check "still one entry in Apps (${#entries[@]})" test "${#entries[@]}" = 1
if [[ ${#entries[@]} == 1 ]]; then
  check "its version is the newer package's" test "$(app_value "${entries[0]}" DisplayVersion)" = 1.0.1
fi
check "the shortcut is still there" test -f "$start_menu/Hakarin.lnk"
check "the Run value is still there" run_names_program

# 3. Removal, while the program runs.
check "the upgraded program starts" start_program
check "msiexec /x removes it" msiexec /x "$(winepath -w "$new_msi")" /qn
check "the removal ended the running program first" program_ended
check "which recorded END" test "$(last_kind)" = 2
check "the programs are gone" test ! -e "$dir/hakarin.exe" -a ! -e "$dir/hakarin-report.exe"
for f in HK199801.dat HK.ini hakarin.ini; do
  check "the removal kept $f" cmp -s "$dir/$f" "$work/$f"
done
check "and this month's log" test -f "$(month_log)"
check "the shortcut is gone" test ! -e "$start_menu/Hakarin.lnk"
check "the Run value is gone" test -z "$(run_value | grep -i hakarin.exe)"
mapfile -t entries < <(apps)
check "no entry in Apps (${#entries[@]})" test "${#entries[@]}" = 0

if ((failures > 0)); then
  echo "installer_test: $failures check(s) failed" >&2
  exit 1
fi
echo "installer_test: all checks passed"
