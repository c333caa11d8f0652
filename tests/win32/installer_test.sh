#!/usr/bin/env bash
# The Windows packages of scripts/package-windows.sh, made from the cross build BUILD_DIR
# (default build-win), checked as a user meets them:
#  - the packages carry the programs' version (the project's and a third number), and a
#    --version other than that is refused;
#  - the zip holds the two programs and the read-me, and nothing else;
#  - the installer's tables ask for no elevation and install per user, into
#    %LOCALAPPDATA%\Programs\Hakarin, with the Start menu shortcut and the Run value, the
#    program's icon for the entry in Apps, and the .msi is within 1.5 times the zip;
#  - under Wine, in one throw-away prefix on an Xvfb display of its own, in one sequence: an
#    older package installs with `msiexec /i ... /qn` (files, Run value, the entry in Apps)
#    and starts the program (START); ended, the program starts again from the Start menu's
#    shortcut; the newer package upgrades it while it runs, ending it first by its own
#    action (END once: the older package has no action of its own for that) and starting
#    the newer program (START), replacing the programs, keeping the user's files beside
#    them, its entry with the icon, folder and read-me, both programs' version resource read
#    back as the package's; a second package of the same version is refused, leaving one
#    entry; `msiexec /x ... /qn` ends the program again (END) and removes what the package
#    put there, keeping the logs and settings; installed with NOSTART=1 it does not start.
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

# --- The packages: the newer from the build, of the programs' own version; a second one of
# the same version (a package made again from the same build); and an older one whose
# programs carry an older version, whose hakarin-report.exe is another program (so that
# the upgrade is seen to replace it), and which lacks the removal's action that ends the
# running program (so that only the newer package's own action can end it before it
# replaces the files). ---
project_version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
scripts/package-windows.sh --build-dir "$build" --out "$work/new" >"$work/new.txt"
new_msi=$(sed -n 1p "$work/new.txt")
new_zip=$(sed -n 2p "$work/new.txt")
version=$(basename "$new_msi" | sed -n 's/^hakarin-\(.*\)-x64\.msi$/\1/p')
check "the packages are of the programs' version $version, the project's $project_version and a third number" \
  bash -c "[[ '$version' =~ ^${project_version//./\\.}\\.[0-9]+\$ ]]"
check "the paths printed are the packages" test "$new_zip" = "$work/new/hakarin-$version-windows.zip" \
  -a -f "$new_msi" -a -f "$new_zip"
check "a --version other than the programs' is refused" \
  bash -c "! scripts/package-windows.sh --build-dir '$build' --version 9.9.9 --out '$work/refused' \
             >/dev/null 2>&1 && test ! -e '$work/refused/hakarin-9.9.9-x64.msi'"
scripts/package-windows.sh --build-dir "$build" --out "$work/same" >/dev/null
same_msi="$work/same/hakarin-$version-x64.msi"
mkdir "$work/older-build"
cp "$build/hakarin.exe" "$work/older-build/hakarin.exe"
cp "$build/hakarin.exe" "$work/older-build/hakarin-report.exe"
# Version 0.0.1 written into the fixed part of their version resources.
for exe in "$work/older-build"/*.exe; do
  python3 - "$exe" <<'PYTHON'
import struct, sys
data = bytearray(open(sys.argv[1], "rb").read())
at = data.find(struct.pack("<I", 0xFEEF04BD))
struct.pack_into("<IIII", data, at + 8, 0, 1 << 16, 0, 1 << 16)
open(sys.argv[1], "wb").write(data)
PYTHON
done
grep -v '<Custom Action="EndRunningInstance"' packaging/hakarin.wxs >"$work/older.wxs"
scripts/package-windows.sh --build-dir "$work/older-build" --wxs "$work/older.wxs" \
  --out "$work/old" >"$work/old.txt"
old_msi=$(sed -n 1p "$work/old.txt")
check "the older package is version 0.0.1" test "$old_msi" = "$work/old/hakarin-0.0.1-x64.msi"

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
           grep -q 'Ver$version' '$readme' && grep -q 'shell:startup' '$readme' &&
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
check "the Start menu shortcut (to the program, not advertised) and the Run value" \
  bash -c "msiinfo export '$new_msi' Shortcut | grep -qP '^StartMenuShortcut\tProgramMenuFolder\tHakarin\tPrograms\t\\[INSTALLDIR\\]hakarin.exe\t' &&
           msiinfo export '$new_msi' Registry | grep -qF 'Software\\Microsoft\\Windows\\CurrentVersion\\Run	Hakarin	\"[INSTALLDIR]hakarin.exe\"'"
check "the version, and an upgrade of every older one" \
  bash -c "msiinfo export '$new_msi' Property | grep -qxP 'ProductVersion\t$version\r?' &&
           msiinfo export '$new_msi' Upgrade | grep -qP '\t$version\t\t1\t\tWIX_UPGRADE_DETECTED'"
# (The Icon table's export writes its pictures into the folder it runs in.)
check "the entry's icon is the program's .ico" \
  bash -c "msiinfo export '$new_msi' Property | grep -qxP 'ARPPRODUCTICON\thakarin.ico\r?' &&
           cd '$work' && msiinfo export '$new_msi' Icon | grep -qP '^hakarin.ico\t'"
msi_size=$(stat -c %s "$new_msi")
zip_size=$(stat -c %s "$new_zip")
check "the .msi ($msi_size bytes) is within 1.5 times the zip ($zip_size bytes)" \
  test $((msi_size * 2)) -le $((zip_size * 3))

# --- Under Wine: one prefix of its own, on a display of its own. ---
. scripts/wine-session.sh
export WINEPREFIX="$work/prefix" WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko (their installers would ask), and no menu entries made on this machine
# for the prefix's shortcuts.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export HOME="${HOME:-$work}"
unset WAYLAND_DISPLAY
wine_session_display
timeout 180 wineboot -i >/dev/null 2>&1
wine_session_server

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
# The kinds of the month's records, in order ("1 2 1": START, END, START).
kinds() {
  [[ -f "$(month_log)" ]] && tail -n +2 "$(month_log)" | tr -d '\r' | awk -F, '{print $NF}' |
    tr '\n' ' ' | sed 's/ $//'
}
# Waits a while for the month's records to be `$1`.
kinds_become() {
  for _ in $(seq 300); do
    [[ "$(kinds)" == "$1" ]] && return 0
    sleep 0.1
  done
  echo "  (the log's records: '$(kinds)', not '$1')" >&2
  return 1
}
# Ends the running program as a later start hands it ＨＫＲの終了.
end_program() { (cd "$dir" && timeout 60 wine "$dir/hakarin.exe" --show quit </dev/null >/dev/null 2>&1); }
# Starts the program through the Start menu's shortcut, as a click on it does.
start_shortcut() {
  timeout 60 wine start "$(winepath -w "$start_menu/Hakarin.lnk")" </dev/null >/dev/null 2>&1
}
versions() { win "$(winepath -w "$build/tests/hakarin_version_probe.exe")" "$@"; }

# 1. The older package: installed, it starts at once.
check "msiexec /i installs the older package" msiexec /i "$(winepath -w "$old_msi")" /qn
check "installed into %LOCALAPPDATA%\\Programs\\Hakarin ($dir)" \
  test -f "$dir/hakarin.exe" -a -f "$dir/hakarin-report.exe"
check "the install started the program: START in the log" kinds_become "1"
run_names_program() { run_value | grep -qiF "\"$local_app_data\\Programs\\Hakarin\\hakarin.exe\""; }
check "the Run value starts the installed program at sign-in" run_names_program
mapfile -t entries < <(apps)
check "one entry in Apps (${#entries[@]})" test "${#entries[@]}" = 1
if [[ ${#entries[@]} == 1 ]]; then
  check "its version is the older package's" test "$(app_value "${entries[0]}" DisplayVersion)" = 0.0.1
  check "its uninstaller is msiexec's" \
    test -n "$(win reg query "${entries[0]}" /v UninstallString | grep -i 'msiexec.exe /x')"
fi

# 2. The Start menu's shortcut starts it.
check "the program ends on --show quit" end_program
check "which recorded END" kinds_become "1 2"
check "the Start menu shortcut is there" test -f "$start_menu/Hakarin.lnk"
start_shortcut
check "the shortcut started the program: START in the log" kinds_become "1 2 1"

# 3. The newer package over it, while the program runs, with the user's files beside it.
printf '2\r\n"1998/01/05",2,"08:00:00",1\r\n"1998/01/05",2,"17:00:00",2\r\n' >"$dir/HK199801.dat"
printf '30,3,2,2\r\n' >"$dir/HK.ini"
printf '[x]\r\n' >"$dir/hakarin.ini"
cp "$dir/HK199801.dat" "$dir/HK.ini" "$dir/hakarin.ini" "$work/"
check "msiexec /i upgrades to the newer package" msiexec /i "$(winepath -w "$new_msi")" /qn
check "the upgrade ended the running program first (END once) and started the newer one" \
  kinds_become "1 2 1 2 1"
check "the upgrade replaced the programs" \
  bash -c "cmp -s '$dir/hakarin-report.exe' '$work/unzipped/Hakarin/hakarin-report.exe' &&
           cmp -s '$dir/hakarin.exe' '$work/unzipped/Hakarin/hakarin.exe'"
for f in HK199801.dat HK.ini hakarin.ini; do
  check "the upgrade kept $f" cmp -s "$dir/$f" "$work/$f"
done
mapfile -t entries < <(apps)
check "still one entry in Apps (${#entries[@]})" test "${#entries[@]}" = 1
if [[ ${#entries[@]} == 1 ]]; then
  entry=${entries[0]}
  check "its version is the newer package's" test "$(app_value "$entry" DisplayVersion)" = "$version"
  # Windows names the icon in the entry (DisplayIcon); Wine only in the product's
  # registration, which it keeps among the machine's.
  icon=$(app_value "$entry" DisplayIcon)
  if [[ -z "$icon" ]]; then
    icon=$(for root in HKCU\\Software\\Microsoft HKLM\\Software\\Classes; do
      win reg query "$root\\Installer\\Products" /s || true
    done | awk '$1 == "ProductIcon" {print $3}' | head -n 1)
  fi
  icon=$(winepath -u "$icon" 2>/dev/null || true)
  check "its icon is the program's .ico ($icon)" \
    bash -c "[[ '$icon' == *.ico ]] && head -c 4 '$icon' | od -An -tx1 | grep -q '00 00 01 00'"
  check "it names the install folder" \
    test "$(winepath -u "$(app_value "$entry" InstallLocation)" 2>/dev/null)" -ef "$dir"
  check "its help link is the installed read-me" \
    test "$(winepath -u "$(app_value "$entry" HelpLink)" 2>/dev/null)" -ef "$dir/readme.txt"
fi
check "the shortcut is still there" test -f "$start_menu/Hakarin.lnk"
check "the Run value is still there" run_names_program
# Both programs' version as Windows reads it: the package's, of the project's version.
mapfile -t read_versions < <(versions "$(winepath -w "$dir/hakarin.exe")" \
  "$(winepath -w "$dir/hakarin-report.exe")")
for v in "${read_versions[@]}" "none"; do
  [[ "$v" == none ]] && break
  check "the installed program's version resource reads $version ($v)" \
    test "$v" = "$version.0	$version.0	$version	$version	Hakarin"
done
check "both programs have one" test "${#read_versions[@]}" = 2

# 4. A second package of the same version is refused: still one entry, nothing ended.
check "msiexec /i refuses a package of the installed version" \
  bash -c "! timeout 300 wine msiexec /i '$(winepath -w "$same_msi")' /qn </dev/null >/dev/null 2>&1"
mapfile -t entries < <(apps)
check "one entry in Apps after it (${#entries[@]})" test "${#entries[@]}" = 1
check "the running program went on" kinds_become "1 2 1 2 1"

# 5. Removal, while the program runs.
check "msiexec /x removes it" msiexec /x "$(winepath -w "$new_msi")" /qn
check "the removal ended the running program first, recording END" kinds_become "1 2 1 2 1 2"
check "the programs are gone" test ! -e "$dir/hakarin.exe" -a ! -e "$dir/hakarin-report.exe"
for f in HK199801.dat HK.ini hakarin.ini; do
  check "the removal kept $f" cmp -s "$dir/$f" "$work/$f"
done
check "and this month's log" test -f "$(month_log)"
check "the shortcut is gone" test ! -e "$start_menu/Hakarin.lnk"
check "the Run value is gone" test -z "$(run_value | grep -i hakarin.exe)"
mapfile -t entries < <(apps)
check "no entry in Apps (${#entries[@]})" test "${#entries[@]}" = 0

# 6. Installed with NOSTART=1, it does not start; removed again.
check "msiexec /i ... NOSTART=1 installs it" msiexec /i "$(winepath -w "$new_msi")" /qn NOSTART=1
check "the program is installed" test -f "$dir/hakarin.exe"
sleep 3  # (an install's start records START within a second)
check "nothing started: no record since the removal" test "$(kinds)" = "1 2 1 2 1 2"
check "msiexec /x removes it again" msiexec /x "$(winepath -w "$new_msi")" /qn
check "no entry in Apps at the end" test "$(apps | wc -l)" = 0

if ((failures > 0)); then
  echo "installer_test: $failures check(s) failed" >&2
  exit 1
fi
echo "installer_test: all checks passed"
