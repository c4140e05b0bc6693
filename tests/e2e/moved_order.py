"""Checks that a written playlist file lists its songs in name order with one song moved.

    python3 moved_order.py <headphones folder> <music folder name> <from row> <gap>
    python3 moved_order.py <headphones folder> <music folder name>

Without a row and a gap, the file must list the songs in name order, none moved.

The songs are matched to the index entries the way the headphones pair them: the i-th file
of the MUSIC walk (in each folder its files in listing order, then its subfolders in listing
order) owns the i-th item of SYSTEM/allsong.lst. Name order here is the natural order of the
simple names of the sample device (digit runs by value, letters ignoring case).
"""

import json
import os
import re
import sys


def walk(folder):
    entries = list(os.scandir(folder))
    for entry in entries:
        if not entry.is_dir(follow_symlinks=False):
            yield entry.path
    for entry in entries:
        if entry.is_dir(follow_symlinks=False):
            yield from walk(entry.path)


def natural_key(name):
    return [(0, int(part), "") if part.isdigit() else (1, 0, part.lower())
            for part in re.split(r"(\d+)", name) if part]


def moved(rows, from_row, gap):
    rows = list(rows)
    song = rows.pop(from_row)
    rows.insert(gap - 1 if gap > from_row else gap, song)
    return rows


def main():
    root, folder = sys.argv[1], sys.argv[2]
    move = (int(sys.argv[3]), int(sys.argv[4])) if len(sys.argv) == 5 else None
    songs = list(walk(os.path.join(root, "MUSIC")))
    with open(os.path.join(root, "SYSTEM", "allsong.lst"), "rb") as index_file:
        index = json.load(index_file)["musicList"]
    if len(index) != len(songs):
        sys.exit(f"the index has {len(index)} items for {len(songs)} songs")
    refs = {}
    for position, path in enumerate(songs):
        if os.path.basename(os.path.dirname(path)) == folder:
            refs[os.path.basename(path)] = index[position]

    by_name = sorted(refs, key=natural_key)
    expected = moved(by_name, *move) if move else by_name
    if move and expected == by_name:
        sys.exit("that move changes nothing, so it proves nothing")
    with open(os.path.join(root, "SYSTEM", folder + ".temp"), "rb") as playlist_file:
        written = json.load(playlist_file)["musicList"]
    names = {(ref["index"], ref["key"]): name for name, ref in refs.items()}
    written_names = [names.get((ref["index"], ref["key"]), f"<unknown {ref}>") for ref in written]
    if written_names != expected:
        sys.exit(f"{folder}.temp lists {written_names}, expected {expected}")


if __name__ == "__main__":
    main()
