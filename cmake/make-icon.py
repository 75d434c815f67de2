#!/usr/bin/env python3
"""Draws the program's mark (four rising bars in the accent gradient on a rounded dark square)
at seven sizes and writes them as one .ico file of PNG images. Usage: make-icon.py OUT.ico"""
import struct
import sys
import zlib

SIZES = [16, 20, 24, 32, 48, 64, 256]
PANEL = (17, 20, 28)
DEEP, LIGHT = (240, 122, 26), (255, 200, 92)


def inside_rounded(x, y, left, top, right, bottom, radius):
    if x < left or x > right or y < top or y > bottom:
        return False
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def shade(x, y):
    """Colour and coverage of one point of the unit square."""
    if not inside_rounded(x, y, 0.02, 0.02, 0.98, 0.98, 0.22):
        return None
    for i in range(4):
        left = 0.20 + i * 0.16
        top = 0.66 - i * 0.14
        if inside_rounded(x, y, left, top, left + 0.11, 0.80, 0.03):
            t = (0.80 - y) / 0.62
            return tuple(round(d + (l - d) * t) for d, l in zip(DEEP, LIGHT))
    return PANEL


def render(size):
    samples = 4 if size <= 64 else 2  # per axis, for smooth edges
    rows = []
    for py in range(size):
        row = bytearray([0])  # PNG filter: none
        for px in range(size):
            r = g = b = a = 0
            for sy in range(samples):
                for sx in range(samples):
                    colour = shade((px + (sx + 0.5) / samples) / size, (py + (sy + 0.5) / samples) / size)
                    if colour:
                        r, g, b, a = r + colour[0], g + colour[1], b + colour[2], a + 1
            if a:
                row += bytes([r // a, g // a, b // a, 255 * a // samples ** 2])
            else:
                row += bytes(4)
        rows.append(bytes(row))
    return png(size, b"".join(rows))


def png(size, raw):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def main():
    images = [render(size) for size in SIZES]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in zip(SIZES, images):
        edge = size % 256  # 0 stands for 256
        out += struct.pack("<BBBBHHII", edge, edge, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    out += b"".join(images)
    with open(sys.argv[1], "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
