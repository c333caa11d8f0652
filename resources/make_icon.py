#!/usr/bin/env python3
"""Draws the program icon and writes it as hakarin.xpm, icons/hakarin-32.png and hakarin.ico.

The icon is a 32 x 32 clock face in the 16 colours of the classic Windows palette, its
hands at nine o'clock, the start of a working day. The same face is drawn afresh at the
other sizes that notification areas, window lists and menus use (16, 22, 24, 48 and 64
pixels), so that no host has to scale a bitmap: icons/hakarin-N.png, and all but 22 in
hakarin.ico. Run it from this folder; the files it writes are committed, so building the
program never needs it.
"""

import math
import os
import struct
import zlib

SIZE = 32  # the program icon; the others are drawn to the same design
SIZES = (16, 22, 24, 32, 48, 64)
ICO_SIZES = (16, 24, 32, 48, 64)  # the sizes Windows asks an icon for

# The 16-colour palette, in the order of the 4-bit colour table of the .ico file.
PALETTE = [
    (0x00, 0x00, 0x00), (0x80, 0x00, 0x00), (0x00, 0x80, 0x00), (0x80, 0x80, 0x00),
    (0x00, 0x00, 0x80), (0x80, 0x00, 0x80), (0x00, 0x80, 0x80), (0xC0, 0xC0, 0xC0),
    (0x80, 0x80, 0x80), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
    (0x00, 0x00, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]
BLACK, MAROON, NAVY, SILVER, GREY, RED, YELLOW, BLUE, WHITE = 0, 1, 4, 7, 8, 9, 11, 12, 15
CLEAR = None


def draw(size=SIZE):
    """The face at `size` pixels: every length of the 32-pixel design scaled by size / 32."""
    k = size / SIZE
    px = [[CLEAR] * size for _ in range(size)]
    c = (size - 1) / 2.0
    for y in range(size):
        for x in range(size):
            r = math.hypot(x - c, y - c)
            if r <= 15.6 * k:
                px[y][x] = NAVY
            if r <= 13.6 * k:
                px[y][x] = BLUE
            if r <= 12.4 * k:
                px[y][x] = WHITE

    def put(x, y, colour):
        if 0 <= x < size and 0 <= y < size:
            px[y][x] = colour

    def thick(w):
        return max(1, round(w * k))

    # Hour marks: long ones at 12, 3, 6 and 9, dots for the others.
    for hour in range(12):
        a = math.radians(hour * 30)
        long_mark = hour % 3 == 0
        inner = (9.0 if long_mark else 10.5) * k
        outer = 11.8 * k
        steps = thick(6)
        for i in range(steps + 1):
            r = inner + (outer - inner) * i / steps
            x = c + r * math.sin(a)
            y = c - r * math.cos(a)
            put(round(x), round(y), BLACK if long_mark else GREY)

    def hand(angle_deg, length, colour, width):
        a = math.radians(angle_deg)
        length *= k
        width = thick(width)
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
    hub = thick(2)
    start = int(c - (hub - 1) / 2)
    for dx in range(hub):
        for dy in range(hub):
            put(start + dx, start + dy, RED)
    # A yellow highlight on the rim, top left, so the icon reads on dark and light trays:
    # at 32 pixels the four pixels from (7, 4) to (4, 7).
    n = thick(4)
    for i in range(n):
        t = i / (n - 1) if n > 1 else 0.0
        put(round(c + k * (-8.5 - 3 * t)), round(c + k * (-11.5 + 3 * t)), YELLOW)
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
    size = len(px)
    raw = bytearray()
    for row in px:
        raw.append(0)
        for v in row:
            raw += bytes((0, 0, 0, 0)) if v is None else bytes(PALETTE[v] + (255,))

    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body))

    png = b'\x89PNG\r\n\x1a\n'
    png += chunk(b'IHDR', struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0))
    png += chunk(b'IDAT', zlib.compress(bytes(raw), 9))
    png += chunk(b'IEND', b'')
    with open(path, 'wb') as f:
        f.write(png)


def ico_image(px):
    """One image of an .ico file: 4 bits per pixel with the palette above, then the 1-bit
    mask, both bottom-up, every row padded to a multiple of 4 bytes."""
    size = len(px)
    def pad(row):
        return row + bytes(-len(row) % 4)
    xor = bytearray()
    for row in reversed(px):
        line = bytearray()
        for x in range(0, size, 2):
            hi = px_index(row[x])
            lo = px_index(row[x + 1]) if x + 1 < size else 0
            line.append((hi << 4) | lo)
        xor += pad(bytes(line))
    mask = bytearray()
    for row in reversed(px):
        bits = 0
        for v in row:
            bits = (bits << 1) | (1 if v is None else 0)
        bits <<= -size % 8
        mask += pad(bits.to_bytes((size + 7) // 8, 'big'))
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 4, 0, len(xor) + len(mask), 0, 0,
                         16, 0)
    table = b''.join(struct.pack('<BBBB', b, g, r, 0) for r, g, b in PALETTE)
    return header + table + bytes(xor) + bytes(mask)


def write_ico(images, path):
    """The images (32 first, so a reader that takes the first gets the program icon)."""
    icondir = struct.pack('<HHH', 0, 1, len(images))
    entries, data = b'', b''
    offset = 6 + 16 * len(images)
    for px in images:
        image = ico_image(px)
        size = len(px)
        entries += struct.pack('<BBBBHHII', size % 256, size % 256, 16, 0, 1, 4, len(image),
                               offset + len(data))
        data += image
    with open(path, 'wb') as f:
        f.write(icondir + entries + data)


def px_index(v):
    return 0 if v is None else v


if __name__ == '__main__':
    image = draw()
    write_xpm(image, 'hakarin.xpm')
    os.makedirs('icons', exist_ok=True)
    for size in SIZES:
        write_png(draw(size), f'icons/hakarin-{size}.png')
    write_ico([image] + [draw(n) for n in ICO_SIZES if n != SIZE], 'hakarin.ico')
