#!/usr/bin/env python3
"""Draws the alarm popup's pictures and writes them as PNG files beside this script.

Standard library only (zlib, struct): every shape is a test of one point, and
each pixel averages a grid of such points, which smooths the edges.

    python3 resources/alarms/make-pictures.py
"""

import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
GRID = 4  # points per pixel along each axis


def write_png(path, size, rows):
    """rows: size rows of size (r, g, b, a) tuples, 8 bits each."""
    raw = bytearray()
    for row in rows:
        raw.append(0)  # filter: none
        for pixel in row:
            raw.extend(pixel)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", header))
        out.write(chunk(b"IDAT", zlib.compress(bytes(raw), 9)))
        out.write(chunk(b"IEND", b""))


def render(size, colour_at):
    """colour_at(x, y) with x, y in [-1, 1] gives (r, g, b) or None for nothing there."""
    rows = []
    step = 2.0 / (size * GRID)
    for py in range(size):
        row = []
        for px in range(size):
            r = g = b = covered = 0
            for sy in range(GRID):
                y = -1.0 + (py * GRID + sy + 0.5) * step
                for sx in range(GRID):
                    x = -1.0 + (px * GRID + sx + 0.5) * step
                    colour = colour_at(x, y)
                    if colour is not None:
                        r += colour[0]
                        g += colour[1]
                        b += colour[2]
                        covered += 1
            if covered == 0:
                row.append((0, 0, 0, 0))
            else:
                alpha = covered / (GRID * GRID)
                row.append((round(r / covered), round(g / covered), round(b / covered), round(alpha * 255)))
        rows.append(row)
    return rows


# Shapes: each answers whether a point lies inside.


def in_capsule(x, y, ax, ay, bx, by, radius):
    """A stroke with round ends from (ax, ay) to (bx, by)."""
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    ex, ey = x - (ax + t * dx), y - (ay + t * dy)
    return ex * ex + ey * ey <= radius * radius


def in_shield(x, y, inset=0.0):
    """Straight sides that curve into a point at the bottom, a gently raised top."""
    half_width = 0.78 - inset
    top = -0.86 + inset * 1.1 - 0.07 * (1.0 - (x / 0.78) ** 2)
    waist, bottom = -0.05, 0.92 - inset * 1.6
    if y < top:
        return False
    if y <= waist:
        return abs(x) <= half_width
    if y >= bottom:
        return False
    t = (y - waist) / (bottom - waist)
    return abs(x) <= half_width * math.cos(t * math.pi / 2)


def in_rounded_square(x, y, half, corner):
    qx, qy = abs(x) - half + corner, abs(y) - half + corner
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - corner <= 0.0


def shade(base, y, light=0.18):
    """Lighter at the top, darker at the bottom: a soft sense of depth."""
    k = 1.0 + light * (-y)
    return tuple(max(0, min(255, round(c * k))) for c in base)


def edge(base):
    return tuple(round(c * 0.72) for c in base)


WHITE = (255, 255, 255)
RED = (214, 48, 49)
GREEN = (39, 174, 96)
BLUE = (41, 128, 205)


def shield_picture(base, mark):
    def colour_at(x, y):
        if not in_shield(x, y):
            return None
        if mark(x, y):
            return WHITE
        return shade(base, y) if in_shield(x, y, inset=0.06) else edge(base)

    return colour_at


def cross_mark(x, y):
    c, r = 0.30, 0.085
    oy = -0.02
    return in_capsule(x, y, -c, oy - c, c, oy + c, r) or in_capsule(x, y, -c, oy + c, c, oy - c, r)


def tick_mark(x, y):
    r = 0.085
    return in_capsule(x, y, -0.34, -0.02, -0.10, 0.24, r) or in_capsule(x, y, -0.10, 0.24, 0.36, -0.30, r)


def info_picture(x, y):
    d = math.hypot(x, y)
    if d > 0.9:
        return None
    if (x * x + (y + 0.40) ** 2) <= 0.11**2 or in_capsule(x, y, 0.0, -0.12, 0.0, 0.48, 0.095):
        return WHITE
    return shade(BLUE, y) if d <= 0.84 else edge(BLUE)


def close_picture(x, y):
    if not in_rounded_square(x, y, 0.94, 0.26):
        return None
    c, r = 0.42, 0.1
    if in_capsule(x, y, -c, -c, c, c, r) or in_capsule(x, y, -c, c, c, -c, r):
        return WHITE
    return shade(RED, y, light=0.12)


PICTURES = [
    ("warning.png", 128, shield_picture(RED, cross_mark)),
    ("ok.png", 128, shield_picture(GREEN, tick_mark)),
    ("info.png", 128, info_picture),
    ("close.png", 512, close_picture),
]

if __name__ == "__main__":
    for name, size, colour_at in PICTURES:
        write_png(os.path.join(HERE, name), size, render(size, colour_at))
        print("wrote", name)
