#!/usr/bin/env python3
"""Writes the ranges of code points a terminal shows two columns wide, as C++ initialisers.

Reads Unicode's EastAsianWidth.txt (Debian's unicode-data package). Wide (W) and full-width
(F) code points are wide; ambiguous ones (A) are narrow, as terminals outside East Asian
legacy modes show them. Unassigned code points of the ideograph blocks and of planes 2 and 3
are wide, as the file's header says they default to.

Usage: wide_ranges.py EastAsianWidth.txt OUTPUT
"""
import re
import sys

# Unassigned code points in these ranges default to W (the header of the data file).
DEFAULT_WIDE = [(0x3400, 0x4DBF), (0x4E00, 0x9FFF), (0xF900, 0xFAFF),
                (0x20000, 0x2FFFD), (0x30000, 0x3FFFD)]

LINE = re.compile(r"^\s*([0-9A-Fa-f]+)(?:\.\.([0-9A-Fa-f]+))?\s*;\s*([A-Za-z]+)")


def read(path):
    listed = []  # (first, last, wide), every range the file names
    with open(path, encoding="utf-8") as data:
        for text in data:
            match = LINE.match(text)
            if not match:
                continue
            first = int(match.group(1), 16)
            last = int(match.group(2), 16) if match.group(2) else first
            listed.append((first, last, match.group(3) in ("W", "F")))
    if not listed:
        sys.exit(f"{path}: no East Asian Width data in it")
    return listed


def merge(ranges):
    merged = []
    for first, last in sorted(ranges):
        if merged and first <= merged[-1][1] + 1:
            merged[-1] = (merged[-1][0], max(merged[-1][1], last))
        else:
            merged.append((first, last))
    return merged


def wide_ranges(listed):
    wide = [(f, l) for f, l, w in listed if w]
    # The defaults apply only where the file says nothing: take out what it names.
    named = merge([(f, l) for f, l, _ in listed])
    for first, last in DEFAULT_WIDE:
        start = first
        for nf, nl in named:
            if nl < start or nf > last:
                continue
            if nf > start:
                wide.append((start, nf - 1))
            start = max(start, nl + 1)
        if start <= last:
            wide.append((start, last))
    return merge(wide)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    ranges = wide_ranges(read(sys.argv[1]))
    lines = ["// Generated from EastAsianWidth.txt by tools/wide_ranges.py; do not edit.\n"]
    lines += [f"{{0x{f:X}, 0x{l:X}}},\n" for f, l in ranges]
    text = "".join(lines)
    try:
        with open(sys.argv[2], encoding="utf-8") as old:
            if old.read() == text:
                return
    except OSError:
        pass
    with open(sys.argv[2], "w", encoding="utf-8") as out:
        out.write(text)


if __name__ == "__main__":
    main()
