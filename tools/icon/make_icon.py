#!/usr/bin/env python3
"""Draws Vemu's icon, a falling drop above the ripple it will make, and writes
it as a Windows .ico with the sizes 16, 24, 32, 48, 64, 128 and 256 pixels
(256 as PNG, the others as 32-bit DIBs with alpha), as one PNG of each size in
a folder (the Linux desktop's icon theme and the dialog's window), or as one
PNG of a given size (the web page's icons).

    tools/icon/make_icon.py OUT.ico
    tools/icon/make_icon.py --png FOLDER          FOLDER/vemu-16.png ... vemu-256.png
    tools/icon/make_icon.py --png SIZE OUT.png

Every size is drawn afresh from the same shapes, with 4 x 4 samples a pixel,
so the small ones stay sharp instead of being shrunk from the large one. The
output depends on nothing but this file: the same bytes on every run.
"""
import math
import struct
import sys
import zlib

SIZES = (16, 24, 32, 48, 64, 128, 256)
SAMPLES = 4  # per pixel along each axis

# Shades of the saver's own picture: blue-green on black.
DROP_TOP = (70, 200, 255)
DROP_BOTTOM = (0, 96, 210)
RIPPLE = (0, 190, 170)


def in_drop(x, y, s):
    """A teardrop: a disc with a point above it."""
    cx, cy, r, tip = 0.5 * s, 0.44 * s, 0.17 * s, 0.06 * s
    if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
        return True
    if tip <= y <= cy:
        # The sides run from the tip down to the disc's widest point.
        return abs(x - cx) <= r * ((y - tip) / (cy - tip)) ** 1.4
    return False


def ring_coverage(x, y, s, rx, ry, width):
    """Inside an elliptic ring of the given radii (in parts of s) and width (pixels)."""
    cx, cy = 0.5 * s, 0.82 * s
    # Distance to the ellipse, estimated from its implicit function.
    u, v = (x - cx) / (rx * s), (y - cy) / (ry * s)
    f = math.hypot(u, v) - 1.0
    grad = math.hypot(u / (rx * s), v / (ry * s)) / max(math.hypot(u, v), 1e-9)
    return abs(f) / grad <= width / 2


def pixel(px, py, s):
    """The RGBA of one pixel: the share of its samples in each shape."""
    drop = ripple = 0
    width = max(0.05 * s, 1.25)
    for j in range(SAMPLES):
        y = py + (j + 0.5) / SAMPLES
        for i in range(SAMPLES):
            x = px + (i + 0.5) / SAMPLES
            if in_drop(x, y, s):
                drop += 1
            elif ring_coverage(x, y, s, 0.42, 0.12, width) or (
                    s >= 32 and ring_coverage(x, y, s, 0.24, 0.065, width * 0.8)):
                ripple += 1
    n = SAMPLES * SAMPLES
    if drop + ripple == 0:
        return (0, 0, 0, 0)
    t = min(max((py + 0.5) / s - 0.06, 0.0) / 0.55, 1.0)
    drop_colour = [a + (b - a) * t for a, b in zip(DROP_TOP, DROP_BOTTOM)]
    rgb = [(d * drop + r * ripple) / (drop + ripple) for d, r in zip(drop_colour, RIPPLE)]
    alpha = (drop + ripple) / n
    return tuple(int(round(c)) for c in rgb) + (int(round(255 * alpha)),)


def draw(s):
    return [[pixel(x, y, s) for x in range(s)] for y in range(s)]


def dib(rows):
    """A 32-bit DIB for an icon: the header counts the mask's rows too."""
    s = len(rows)
    header = struct.pack('<IiiHHIIiiII', 40, s, 2 * s, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b''.join(bytes((b, g, r, a)) for row in reversed(rows) for r, g, b, a in row)
    mask_row = ((s + 31) // 32) * 4
    return header + pixels + bytes(mask_row * s)


def png(rows):
    s = len(rows)
    raw = b''.join(b'\0' + bytes(c for p in row for c in p) for row in rows)

    def chunk(kind, data):
        return (struct.pack('>I', len(data)) + kind + data +
                struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF))

    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', s, s, 8, 6, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


def ico():
    images = [png(draw(s)) if s == 256 else dib(draw(s)) for s in SIZES]
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for s, data in zip(SIZES, images):
        out += struct.pack('<BBBBHHII', s % 256, s % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b''.join(images)


if __name__ == '__main__':
    if len(sys.argv) == 3 and sys.argv[1] == '--png':
        for s in SIZES:
            with open(f'{sys.argv[2]}/vemu-{s}.png', 'wb') as f:
                f.write(png(draw(s)))
        sys.exit(0)
    if len(sys.argv) == 2:
        data = ico()
    elif len(sys.argv) == 4 and sys.argv[1] == '--png' and sys.argv[2].isdigit() and \
            16 <= int(sys.argv[2]) <= 1024:
        data = png(draw(int(sys.argv[2])))
    else:
        sys.exit('usage: make_icon.py OUT.ico\n       make_icon.py --png FOLDER\n'
                 '       make_icon.py --png SIZE OUT.png  (SIZE 16 to 1024)')
    with open(sys.argv[-1], 'wb') as f:
        f.write(data)
