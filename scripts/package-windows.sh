#!/usr/bin/env bash
# Makes the Windows packages from the cross build that scripts/test-windows.sh makes
# (build-win), and prints their paths:
#   hakarin-<version>-x64.msi      the installer (wixl, from packaging/hakarin.wxs): a
#                                  per-user install into %LOCALAPPDATA%\Programs\Hakarin
#   hakarin-<version>-windows.zip  the two programs and a short Japanese read-me
# The version is the programs' own (their VERSIONINFO, made by the build: the project's
# first two numbers and the number of commits).
#
#   scripts/package-windows.sh [--build-dir DIR] [--version X.Y.Z] [--out DIR] [--wxs FILE]
#
#   --build-dir DIR  the cross build holding hakarin.exe and hakarin-report.exe
#                    (default: build-win; built first when the programs are missing)
#   --version V      refuse to make packages unless the programs' version is V
#   --out DIR        where they land (default: DIR/packages of the build)
#   --wxs FILE       the installer's description (default: packaging/hakarin.wxs)
set -euo pipefail
cd "$(dirname "$0")/.."

usage() { sed -n '2,16s/^# \{0,1\}//p' "$0"; }

build="build-win"
version=
out=
wxs=packaging/hakarin.wxs
while [[ $# -gt 0 ]]; do
  case "$1" in
    --build-dir) build="${2:?--build-dir needs a directory}"; shift 2 ;;
    --version) version="${2:?--version needs a version}"; shift 2 ;;
    --out) out="${2:?--out needs a directory}"; shift 2 ;;
    --wxs) wxs="${2:?--wxs needs a file}"; shift 2 ;;
    -h | --help) usage; exit 0 ;;
    *) echo "package-windows.sh: unknown argument: $1" >&2; usage >&2; exit 2 ;;
  esac
done

scripts/deps.sh --windows
if [[ ! -f "$build/hakarin.exe" || ! -f "$build/hakarin-report.exe" ]]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHAKARIN_GUI=OFF -DHAKARIN_BENCH=OFF \
    -DHAKARIN_WERROR=ON >/dev/null
  cmake --build "$build" --target hakarin hakarin-report
fi
# The programs' version, from the fixed part of their version resource (VS_FIXEDFILEINFO,
# after its signature 0xFEEF04BD): the file version's first three numbers.
exe_version() {
  python3 - "$1" <<'PYTHON'
import struct, sys
data = open(sys.argv[1], "rb").read()
at = data.find(struct.pack("<I", 0xFEEF04BD))
if at < 0:
    sys.exit("no version resource in " + sys.argv[1])
high, low = struct.unpack_from("<II", data, at + 8)
print(f"{high >> 16}.{high & 0xFFFF}.{low >> 16}")
PYTHON
}
built=$(exe_version "$build/hakarin.exe")
report_version=$(exe_version "$build/hakarin-report.exe")
if [[ "$report_version" != "$built" ]]; then
  echo "package-windows.sh: hakarin.exe is $built but hakarin-report.exe $report_version" >&2
  exit 2
fi
if [[ -n "$version" && "$version" != "$built" ]]; then
  echo "package-windows.sh: the programs in $build are version $built, not $version" >&2
  exit 2
fi
version=$built
# Windows Installer compares versions of up to three numbers below 256, 256 and 65536.
if [[ ! "$version" =~ ^[0-9]{1,3}\.[0-9]{1,3}(\.[0-9]{1,5})?$ ]]; then
  echo "package-windows.sh: not a version Windows Installer takes: '$version'" >&2
  exit 2
fi
out=${out:-$build/packages}
mkdir -p "$out"
out=$(cd "$out" && pwd)

# The programs as they are shipped: stripped of their debugging data.
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir "$stage/Hakarin"
for exe in hakarin.exe hakarin-report.exe; do
  x86_64-w64-mingw32-strip -o "$stage/Hakarin/$exe" "$build/$exe"
done

# The read-me of the zip and of the installed folder: UTF-8 with a byte-order mark and
# CRLF line ends, as Notepad reads it on every Windows.
{
  printf '\xef\xbb\xbf'
  sed -e "s/@VERSION@/$version/g" -e 's/$/\r/' packaging/windows-readme.txt
} >"$stage/Hakarin/readme.txt"

msi="$out/hakarin-$version-x64.msi"
rm -f "$msi"
# wixl finds the files named in the .wxs in the folder it runs in: the programs, the
# read-me and the icon of the entry in Apps.
mkdir "$stage/msi"
cp "$stage/Hakarin/hakarin.exe" "$stage/Hakarin/hakarin-report.exe" "$stage/Hakarin/readme.txt" \
  resources/hakarin.ico "$stage/msi/"
wxs=$(cd "$(dirname "$wxs")" && pwd)/$(basename "$wxs")
(cd "$stage/msi" && wixl --arch x64 -D Version="$version" -o "$msi" "$wxs")
if [[ -f LICENSE ]]; then
  sed -e 's/$/\r/' LICENSE >"$stage/Hakarin/LICENSE.txt"
fi
zip_file="$out/hakarin-$version-windows.zip"
rm -f "$zip_file"
(cd "$stage" && zip -q -X -r "$zip_file" Hakarin)

echo "$msi"
echo "$zip_file"
