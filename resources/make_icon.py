#!/usr/bin/env python3
"""Draws the program icon and writes it as hakarin.xpm, hakarin.png and hakarin.ico.

The icon is a 32 x 32 clock face in the 16 colours of the classic Windows palette, its
hands at nine o'clock, the start of a working day. Run it from this folder; the three
files it writes are committed, so building the program never needs it.
"""

import math
import struct
import zlib

SIZE = 32

# The 16-colour palette, in the order of the 4-bit colour table of the .ico file.
PALETTE = [
    (0x00, 0x00, 0x00), (0x80, 0x00, 0x00), (0x00, 0x80, 0x00), (0x80, 0x80, 0x00),
    (0x00, 0x00, 0x80), (0x80, 0x00, 0x80), (0x00, 0x80, 0x80), (0xC0, 0xC0, 0xC0),
    (0x80, 0x80, 0x80), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
    (0x00, 0x00, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]
BLACK, MAROON, NAVY, SILVER, GREY, RED, YELLOW, BLUE, WHITE = 0, 1, 4, 7, 8, 9, 11, 12, 15
CLEAR = None


def draw():
    px = [[CLEAR] * SIZE for _ in range(SIZE)]
    c = (SIZE - 1) / 2.0
    for y in range(SIZE):
        for x in range(SIZE):
            r = math.hypot(x - c, y - c)
            if r <= 15.6:
                px[y][x] = NAVY
            if r <= 13.6:
                px[y][x] = BLUE
            if r <= 12.4:
                px[y][x] = WHITE

    def put(x, y, colour):
        if 0 <= x < SIZE and 0 <= y < SIZE:
            px[y][x] = colour

    # Hour marks: long ones at 12, 3, 6 and 9, dots for the others.
    for hour in range(12):
        a = math.radians(hour * 30)
        long_mark = hour % 3 == 0
        inner = 9.0 if long_mark else 10.5
        steps = 6
        for i in range(steps + 1):
            r = inner + (11.8 - inner) * i / steps
            x = c + r * math.sin(a)
            y = c - r * math.cos(a)
            put(round(x), round(y), BLACK if long_mark else GREY)

    def hand(angle_deg, length, colour, width):
        a = math.radians(angle_deg)
        for i in range(int(length * 4) + 1):
            r = i / 4.0
            x = c + r * math.sin(a)
            y = c - r * math.cos(a)
            for dx in range(width):
                for dy in range(width):
                    put(int(round(x - (width - 1) / 2.0)) + dx, int(round(y - (width - 1) / 2.0)) + dy,
                        colour)

    hand(270, 7.0, BLACK, 2)   # hour hand at nine
    hand(0, 10.0, BLACK, 2)    # minute hand at twelve
    hand(135, 9.5, RED, 1)     # second hand
    for dx in (0, 1):
        for dy in (0, 1):
            put(15 + dx, 15 + dy, RED)
    # A yellow highlight on the rim, top left, so the icon reads on dark and light trays.
    for x, y in ((7, 4), (6, 5), (5, 6), (4, 7)):
        put(x, y, YELLOW)
    return px


def write_xpm(px, path):
    used = sorted({v for row in px for v in row}, key=lambda v: -1 if v is None else v)
    chars = " .+@#$%&*=-;>,')!~"
    code = {v: chars[i] for i, v in enumerate(used)}
    lines = ['/* XPM */', 'static const char* const hakarin_xpm[] = {',
             f'"{SIZE} {SIZE} {len(used)} 1",']
    for v in used:
        colour = 'None' if v is None else '#%02X%02X%02X' % PALETTE[v]
        lines.append(f'"{code[v]} c {colour}",')
    for y, row in enumerate(px):
        end = ',' if y < SIZE - 1 else ''
        lines.append('"' + ''.join(code[v] for v in row) + '"' + end)
    lines.append('};')
    with open(path, 'w', newline='\n') as f:
        f.write('\n'.join(lines) + '\n')


def write_png(px, path):
    raw = bytearray()
    for row in px:
        raw.append(0)
        for v in row:
            raw += bytes((0, 0, 0, 0)) if v is None else bytes(PALETTE[v] + (255,))

    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body))

    png = b'\x89PNG\r\n\x1a\n'
    png += chunk(b'IHDR', struct.pack('>IIBBBBB', SIZE, SIZE, 8, 6, 0, 0, 0))
    png += chunk(b'IDAT', zlib.compress(bytes(raw), 9))
    png += chunk(b'IEND', b'')
    with open(path, 'wb') as f:
        f.write(png)


def write_ico(px, path):
    # One 32 x 32 image, 4 bits per pixel with the palette above, plus the 1-bit mask.
    xor = bytearray()
    for row in reversed(px):  # bottom-up
        for x in range(0, SIZE, 2):
            hi = px_index(row[x])
            lo = px_index(row[x + 1])
            xor.append((hi << 4) | lo)
    mask = bytearray()
    for row in reversed(px):
        bits = 0
        for v in row:
            bits = (bits << 1) | (1 if v is None else 0)
        mask += struct.pack('>I', bits)  # 32 bits = one row, already a multiple of 4 bytes
    header = struct.pack('<IiiHHIIiiII', 40, SIZE, SIZE * 2, 1, 4, 0, len(xor) + len(mask), 0, 0,
                         16, 0)
    table = b''.join(struct.pack('<BBBB', b, g, r, 0) for r, g, b in PALETTE)
    image = header + table + bytes(xor) + bytes(mask)
    icondir = struct.pack('<HHH', 0, 1, 1)
    entry = struct.pack('<BBBBHHII', SIZE, SIZE, 16, 0, 1, 4, len(image), 6 + 16)
    with open(path, 'wb') as f:
        f.write(icondir + entry + image)


def px_index(v):
    return 0 if v is None else v


if __name__ == '__main__':
    image = draw()
    write_xpm(image, 'hakarin.xpm')
    write_png(image, 'hakarin.png')
    write_ico(image, 'hakarin.ico')
