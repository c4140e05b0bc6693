"""Checks that a song row's label, as one screenshot shows it resting in the list, is drawn
whole in another screenshot with its left end at x and its middle at height y (each within a
few pixels).

    python3 label_at.py <resting png> <left> <top> <right> <bottom> <other png> <x> <y>

left..right and top..bottom are the label's place in the first screenshot, edges included.
Labels are compared by their text pixels (the dark look's white text and its grey edges).
"""

import sys

from ppm_pixels import read_picture

SLACK = 4


def text_pixels(path):
    width, height, pixels = read_picture(path)

    def is_text(px, py):
        if not (0 <= px < width and 0 <= py < height):
            return False
        i = (py * width + px) * 3
        r, g, b = pixels[i], pixels[i + 1], pixels[i + 2]
        return min(r, g, b) >= 170 and max(r, g, b) - min(r, g, b) <= 20

    return is_text


def main():
    resting = text_pixels(sys.argv[1])
    left, top, right, bottom = (int(v) for v in sys.argv[2:6])
    other = text_pixels(sys.argv[6])
    x, y = int(sys.argv[7]), int(sys.argv[8])
    label = {(px - left, py - top) for py in range(top, bottom + 1)
             for px in range(left, right + 1) if resting(px, py)}
    if len(label) < 20:
        sys.exit(f"only {len(label)} text pixels in the resting label")
    half = (bottom - top) // 2
    best, at = 0.0, None
    for dy in range(-SLACK, SLACK + 1):
        for dx in range(-SLACK, SLACK + 1):
            ox, oy = x + dx, y - half + dy
            seen = {(px, py) for py in range(0, bottom - top + 1)
                    for px in range(0, right - left + 1) if other(ox + px, oy + py)}
            score = len(label & seen) / len(label | seen)
            if score > best:
                best, at = score, (ox, oy)
    if best < 0.8:
        sys.exit(f"the label is not drawn whole at ({x}, {y}): best match {best:.2f}")
    print(f"the whole label is drawn at {at} (match {best:.2f})")


if __name__ == "__main__":
    main()
