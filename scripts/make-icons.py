#!/usr/bin/env python3
"""Draws Corvane's icon as PNG files in the hicolor sizes (packaging/icons/<n>.png).

The same picture as packaging/icons/corvane.svg: a rounded blue square, a film strip on the
left and an arrow pointing right. Pure Python (no imaging library) so it runs anywhere; the
PNGs are committed and this script is only needed to change them.
"""
import os
import struct
import zlib

SIZES = [16, 24, 32, 48, 64, 128, 256]
HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "packaging", "icons")


def inside_rounded(x, y, x0, y0, x1, y1, r):
    if x < x0 or x > x1 or y < y0 or y > y1:
        return False
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def inside_arrow(x, y):
    # Shaft 0.42..0.66 by 0.44..0.56, head a triangle 0.62..0.84 wide, 0.30..0.70 tall.
    if 0.42 <= x <= 0.66 and 0.44 <= y <= 0.56:
        return True
    if 0.62 <= x <= 0.84:
        half = 0.20 * (0.84 - x) / 0.22
        return abs(y - 0.5) <= half
    return False


def colour(x, y):
    """RGBA at (x, y) in unit coordinates, or None for transparent."""
    if not inside_rounded(x, y, 0.04, 0.04, 0.96, 0.96, 0.18):
        return None
    top, bottom = (0x3B, 0x82, 0xF6), (0x1E, 0x3A, 0x8A)
    base = tuple(int(t + (b - t) * y) for t, b in zip(top, bottom))
    if inside_arrow(x, y):
        return (0xFF, 0xFF, 0xFF)
    if 0.14 <= x <= 0.34 and 0.20 <= y <= 0.80:  # film strip
        for k in range(4):
            hy = 0.25 + k * 0.14
            if 0.17 <= x <= 0.31 and hy <= y <= hy + 0.08:
                return base
        return (0xF5, 0xF5, 0xF5)
    return base


def render(n, samples=4):
    rows = []
    for py in range(n):
        row = bytearray([0])
        for px in range(n):
            acc = [0, 0, 0, 0]
            for sy in range(samples):
                for sx in range(samples):
                    c = colour((px + (sx + 0.5) / samples) / n, (py + (sy + 0.5) / samples) / n)
                    if c:
                        acc[0] += c[0]; acc[1] += c[1]; acc[2] += c[2]; acc[3] += 255
            k = samples * samples
            a = acc[3] // k
            if a:
                row += bytes([acc[0] * 255 // acc[3], acc[1] * 255 // acc[3], acc[2] * 255 // acc[3], a])
            else:
                row += bytes(4)
        rows.append(bytes(row))
    return b"".join(rows)


def png(n, raw):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", n, n, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


if __name__ == "__main__":
    os.makedirs(HERE, exist_ok=True)
    for n in SIZES:
        with open(os.path.join(HERE, f"{n}.png"), "wb") as f:
            f.write(png(n, render(n)))
