"""Checks a screenshot taken while a song row is held by the pointer.

    python3 dragged_pixels.py <png> <x> <y> <half width> <half height> <left> <right>

(x, y) is the pointer in window pixels, the half sizes are those of the dragged row's label,
and left..right is the width of the playlist's body. The label must be drawn around the
pointer (text-coloured pixels inside the label's box centred on it), and the insertion line
must show in the selection stroke's colour (192, 222, 255) within half a row of the pointer,
whole: one unbroken run of pixels across the body, not covered by the label anywhere.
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
    # The pixel row that holds most of the line, and the line's run in it.
    line, line_y, first, last = 0, y, 0, -1
    for py in range(max(y - half_h, 0), min(y + half_h, height - 1) + 1):
        xs = [px for px in range(max(left, 0), min(right, width - 1) + 1)
              if all(abs(a - b) <= 6 for a, b in zip(pixel(px, py), LINE))]
        if len(xs) > line:
            line, line_y, first, last = len(xs), py, xs[0], xs[-1]
    problems = []
    if text < 20:
        problems.append(f"only {text} text pixels around the pointer at ({x}, {y})")
    if line < (right - left) // 2:
        problems.append(f"only {line} pixels of the insertion line's colour within "
                        f"{half_h} pixels of the pointer's height {y}")
    elif line != last - first + 1:
        problems.append(f"the insertion line at height {line_y} shows {line} of its "
                        f"{last - first + 1} pixels; the rest are covered")
    if problems:
        sys.exit("; ".join(problems))
    print(f"{text} text pixels around the pointer, the line's {line} pixels beside it whole")


if __name__ == "__main__":
    main()
