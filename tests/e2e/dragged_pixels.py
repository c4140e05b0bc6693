"""Checks a screenshot taken while a song row is held by the pointer.

    python3 dragged_pixels.py <png> <x> <y> <half width> <half height> <left> <right>

(x, y) is the pointer in window pixels, the half sizes are those of the dragged row's label,
and left..right is the width of the playlist's body. The label must be drawn around the
pointer (text-coloured pixels inside the label's box centred on it), and the insertion line
must show in the selection stroke's colour (192, 222, 255) across the body within half a row
of the pointer.
"""

import sys

from ppm_pixels import read_picture

LINE = (192, 222, 255)


def main():
    path = sys.argv[1]
    x, y, half_w, half_h, left, right = (int(v) for v in sys.argv[2:8])
    width, height, pixels = read_picture(path)

    def pixel(px, py):
        i = (py * width + px) * 3
        return pixels[i], pixels[i + 1], pixels[i + 2]

    def box(x0, x1, y0, y1):
        for py in range(max(y0, 0), min(y1, height - 1) + 1):
            for px in range(max(x0, 0), min(x1, width - 1) + 1):
                yield pixel(px, py)

    # The dark look's text is white; its anti-aliased edges are greys.
    text = sum(1 for r, g, b in box(x - half_w, x + half_w, y - half_h, y + half_h)
               if min(r, g, b) >= 170 and max(r, g, b) - min(r, g, b) <= 20)
    line = sum(1 for c in box(left, right, y - half_h, y + half_h)
               if all(abs(a - b) <= 6 for a, b in zip(c, LINE)))
    problems = []
    if text < 20:
        problems.append(f"only {text} text pixels around the pointer at ({x}, {y})")
    if line < (right - left) // 2:
        problems.append(f"only {line} pixels of the insertion line's colour within "
                        f"{half_h} pixels of the pointer's height {y}")
    if problems:
        sys.exit("; ".join(problems))
    print(f"{text} text pixels around the pointer, {line} line pixels beside it")


if __name__ == "__main__":
    main()
