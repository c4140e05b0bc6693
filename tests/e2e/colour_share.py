#!/usr/bin/env python3
"""Prints the share of a screenshot's pixels, inside a rectangle, that are close to a colour,
or (with --changed) that differ between two screenshots.

    colour_share.py <picture> <left> <top> <right> <bottom> <red> <green> <blue> [<distance>]
    colour_share.py --changed <picture> <other> <left> <top> <right> <bottom> [<distance>]

The rectangle's edges are whole pixels and included. A pixel counts when each of its three
channels is within <distance> (default 12) of the colour's. ImageMagick's convert reads the
picture, so any format it knows will do.
"""
import sys

from ppm_pixels import read_picture


def crop(picture, left, top, right, bottom):
    size = f"{right - left + 1}x{bottom - top + 1}+{left}+{top}"
    return read_picture(picture, "-crop", size, "+repage")


def changed(argv):
    left, top, right, bottom = (int(v) for v in argv[2:6])
    distance = int(argv[6]) if len(argv) == 7 else 12
    width, height, first = crop(argv[0], left, top, right, bottom)
    _, _, second = crop(argv[1], left, top, right, bottom)
    differ = sum(1 for i in range(0, width * height * 3, 3)
                 if max(abs(first[i + c] - second[i + c]) for c in range(3)) > distance)
    print(f"{differ / (width * height):.3f}")


def main():
    if len(sys.argv) in (8, 9) and sys.argv[1] == "--changed":
        changed(sys.argv[2:])
        return
    if len(sys.argv) not in (9, 10):
        sys.exit(__doc__)
    picture = sys.argv[1]
    left, top, right, bottom, red, green, blue = (int(v) for v in sys.argv[2:9])
    distance = int(sys.argv[9]) if len(sys.argv) == 10 else 12
    width, height, pixels = crop(picture, left, top, right, bottom)
    near = 0
    for i in range(0, width * height * 3, 3):
        r, g, b = pixels[i], pixels[i + 1], pixels[i + 2]
        if abs(r - red) <= distance and abs(g - green) <= distance and abs(b - blue) <= distance:
            near += 1
    print(f"{near / (width * height):.3f}")


if __name__ == "__main__":
    main()
