#!/usr/bin/env python3
"""Draws the window icon, assets/icon.png: white headphones on a rounded aqua square.

256 x 256, 8-bit RGBA, not interlaced. Written with zlib alone, so it needs nothing beyond
python3. Usage: python3 scripts/make_icon.py [output.png]
"""

import math
import struct
import sys
import zlib

SIZE = 256


def clamp(v, lo=0.0, hi=1.0):
    return max(lo, min(hi, v))


def rounded_box(px, py, cx, cy, hw, hh, r):
    """Signed distance from (px, py) to a box centred at (cx, cy) with rounded corners."""
    qx = abs(px - cx) - hw + r
    qy = abs(py - cy) - hh + r
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    inside = min(max(qx, qy), 0.0)
    return outside + inside - r


def headband(px, py):
    """The band over the head: the upper half of a thick ring."""
    cx, cy, radius, thickness = 128.0, 140.0, 78.0, 18.0
    ring = abs(math.hypot(px - cx, py - cy) - radius) - thickness / 2
    if py > cy:  # below the centre line the band ends in round caps at the cups
        left = math.hypot(px - (cx - radius), py - cy) - thickness / 2
        right = math.hypot(px - (cx + radius), py - cy) - thickness / 2
        return min(left, right)
    return ring


def cups(px, py):
    left = rounded_box(px, py, 54.0, 166.0, 20.0, 36.0, 14.0)
    right = rounded_box(px, py, 202.0, 166.0, 20.0, 36.0, 14.0)
    return min(left, right)


def cup_cushions(px, py):
    left = rounded_box(px, py, 72.0, 166.0, 8.0, 28.0, 7.0)
    right = rounded_box(px, py, 184.0, 166.0, 8.0, 28.0, 7.0)
    return min(left, right)


def coverage(distance):
    return clamp(0.5 - distance)


def over(dst, src, alpha):
    """Paints colour src with the given alpha over dst (both straight RGBA)."""
    sr, sg, sb = src
    dr, dg, db, da = dst
    out_a = alpha + da * (1 - alpha)
    if out_a <= 0:
        return (0.0, 0.0, 0.0, 0.0)
    mix = lambda s, d: (s * alpha + d * da * (1 - alpha)) / out_a
    return (mix(sr, dr), mix(sg, dg), mix(sb, db), out_a)


def pixel(x, y):
    px, py = x + 0.5, y + 0.5
    t = py / SIZE
    top, bottom = (0.19, 0.78, 0.90), (0.09, 0.33, 0.69)
    background = tuple(a + (b - a) * t for a, b in zip(top, bottom))
    colour = (0.0, 0.0, 0.0, 0.0)
    colour = over(colour, background, coverage(rounded_box(px, py, 128, 128, 120, 120, 52)))
    # A soft shadow under the headphones.
    shadow = min(headband(px, py - 4), cups(px, py - 4))
    colour = over(colour, (0.04, 0.18, 0.40), 0.35 * clamp(1.0 - max(shadow, 0.0) / 6.0)
                  * coverage(rounded_box(px, py, 128, 128, 120, 120, 52)))
    white = (0.98, 0.99, 1.0)
    colour = over(colour, white, coverage(min(headband(px, py), cups(px, py))))
    colour = over(colour, (0.80, 0.90, 0.97), coverage(cup_cushions(px, py)))
    return colour


def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "assets/icon.png"
    rows = bytearray()
    for y in range(SIZE):
        rows.append(0)  # filter type: none
        for x in range(SIZE):
            r, g, b, a = pixel(x, y)
            rows.extend(round(clamp(c) * 255) for c in (r, g, b, a))
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    png = b"\x89PNG\r\n\x1a\n"
    png += png_chunk(b"IHDR", header)
    png += png_chunk(b"tEXt", b"Title\x00Velmora")
    png += png_chunk(b"IDAT", zlib.compress(bytes(rows), 9))
    png += png_chunk(b"IEND", b"")
    with open(out, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    main()
