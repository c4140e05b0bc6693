#!/usr/bin/env python3
"""Opening headphones whose files flood the open with entries, against the goal: a plan or an
error within 10 s and 1 GiB of peak memory for any file up to the read cap, and an error, never
an abort, under an address-space limit of 2,000,000 KiB (`ulimit -v 2000000`).

    python3 bench/entry_floods.py OPEN_HOSTILE_PROGRAM RUNS [CACHE_FOLDER]

Generates three devices once into CACHE_FOLDER (default $VELMORA_BENCH_CACHE, else
<temp>/velmora-bench) and reuses them:
- pl-txt-flood: an empty MUSIC and a SYSTEM/PL.TXT of the read cap (256 MiB) holding nothing
  but empty entries, ["","","",""] over and over (about 19 million);
- allsong-flood: a SYSTEM/allsong.lst of the read cap holding nothing but empty songs,
  ["",""] over and over (about 33 million);
- long-names: 100,000 songs with names of 246 bytes in 100 folders of one name, so one playlist
  (empty files, so the device takes no room but its names), with a matching allsong.lst;
- big-string: an allsong.lst of the read cap that is one string, which the failure quotes.
Runs bench/open_hostile.cpp's program RUNS times on each, "open" and its "read" floor
alternately, each in a new process, then once more under the address-space limit. Prints JSON
with every run, then a Markdown table (min/median/max) on standard error.
"""

import json
import os
import random
import resource
import statistics
import subprocess
import sys
import tempfile

READ_CAP = 256 << 20
LIMIT_KIB = 2_000_000
GOAL_SECONDS = 10
GOAL_KIB = 1 << 20
LONG_SONGS = 100_000
LONG_NAME_BYTES = 246


def write_flood(path, before, item, after):
    """`before`, as many copies of `item` (comma-separated) as fit in READ_CAP, `after`."""
    count = (READ_CAP - len(before) - len(after) + 1) // (len(item) + 1)
    chunk = (item + b",") * 100_000
    with open(path, "wb") as out:
        out.write(before)
        left = count - 1
        while left >= 100_000:
            out.write(chunk)
            left -= 100_000
        out.write((item + b",") * left)
        out.write(item + after)
    return count


def empty_index(system):
    with open(os.path.join(system, "allsong.lst"), "wb") as out:
        out.write(b'{"musicNum":"0","musicList":[]}')


def make_pl_txt_flood(folder):
    os.makedirs(os.path.join(folder, "MUSIC"))
    system = os.path.join(folder, "SYSTEM")
    os.makedirs(system)
    empty_index(system)
    return write_flood(os.path.join(system, "PL.TXT"), b"[", b'["","","",""]', b"]")


def make_allsong_flood(folder):
    os.makedirs(os.path.join(folder, "MUSIC"))
    system = os.path.join(folder, "SYSTEM")
    os.makedirs(system)
    return write_flood(os.path.join(system, "allsong.lst"), b'{"musicNum":"0","musicList":[',
                       b'["",""]', b"]}")


def make_long_names(folder):
    rng = random.Random(246)
    letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 -"
    songs = []
    for artist in range(100):
        # Every artist's folder holds a folder named alike: one playlist of all the songs.
        album_folder = os.path.join(folder, "MUSIC", f"Artist {artist:03d}", "Songs")
        os.makedirs(album_folder)
        for track in range(LONG_SONGS // 100):
            name = f"Track {rng.randrange(1000)} "
            name += "".join(rng.choice(letters) for _ in range(LONG_NAME_BYTES - 4 - len(name)))
            name += ".mp3"
            open(os.path.join(album_folder, name), "wb").close()
            songs.append(len(songs))
    system = os.path.join(folder, "SYSTEM")
    os.makedirs(system)
    # The walk order is the file system's: the index only has to hold as many songs.
    items = ",".join(f'{{"index":"{i}","key":"K{i}"}}' for i in songs)
    with open(os.path.join(system, "allsong.lst"), "w") as out:
        out.write(f'{{"musicNum":"{len(songs):x}","musicList":[{items}]}}')
    return len(songs)


def make_big_string(folder):
    os.makedirs(os.path.join(folder, "MUSIC"))
    system = os.path.join(folder, "SYSTEM")
    os.makedirs(system)
    with open(os.path.join(system, "allsong.lst"), "wb") as out:
        out.write(b'"')
        left = READ_CAP - 2
        while left > 0:
            out.write(b"a" * min(left, 1 << 20))
            left -= min(left, 1 << 20)
        out.write(b'"')
    return 1


DEVICES = [
    ("pl-txt-flood", "PL.TXT of empty entries at the cap", "error", make_pl_txt_flood),
    ("allsong-flood", "allsong.lst of empty songs at the cap", "error", make_allsong_flood),
    ("long-names", "100,000 songs with 246-byte names", "plan", make_long_names),
    ("big-string", "allsong.lst of one string at the cap", "error", make_big_string),
]


def device(cache, name, make):
    folder = os.path.join(cache, name)
    if not os.path.isdir(folder):
        partial = f"{folder}.partial-{os.getpid()}"
        subprocess.run(["rm", "-rf", partial], check=True)
        make(partial)
        os.rename(partial, folder)
    return folder


def limit_address_space():
    resource.setrlimit(resource.RLIMIT_AS, (LIMIT_KIB * 1024, LIMIT_KIB * 1024))


def once(program, mode, folder, limited=False):
    done = subprocess.run([program, mode, folder], capture_output=True, text=True, timeout=600,
                          preexec_fn=limit_address_space if limited else None)
    if done.returncode != 0:
        return {"exit": done.returncode, "stderr": done.stderr[-400:]}
    result = json.loads(done.stdout)
    result["exit"] = 0
    return result


def spread(values):
    return f"{min(values):.0f} / {statistics.median(values):.0f} / {max(values):.0f}"


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    program, runs = argv[0], int(argv[1])
    cache = argv[2] if len(argv) > 2 else os.environ.get(
        "VELMORA_BENCH_CACHE", os.path.join(tempfile.gettempdir(), "velmora-bench"))
    os.makedirs(cache, exist_ok=True)
    results = {}
    for name, label, expected, make in DEVICES:
        folder = device(cache, name, make)
        once(program, "read", folder)  # warms the page cache
        opens, reads = [], []
        for _ in range(runs):
            opens.append(once(program, "open", folder))
            reads.append(once(program, "read", folder))
        results[name] = {"label": label, "expected": expected, "open": opens, "read": reads,
                         "limited": once(program, "open", folder, limited=True)}
    json.dump(results, sys.stdout)
    print()

    rows = ["| file | outcome | open + orders, wall ms (min / median / max) | peak RSS MiB "
            "(min / median / max) | floor: read the files, wall ms; peak RSS MiB | "
            f"under ulimit -v {LIMIT_KIB} | goal | verdict |",
            "|---|---|---|---|---|---|---|---|"]
    for name, result in results.items():
        opens = result["open"]
        if any(run["exit"] != 0 for run in opens):
            rows.append(f"| {result['label']} | died: {opens[0]} | | | | | | MISSED |")
            continue
        walls = [run["open_wall_ms"] + run["order_wall_ms"] for run in opens]
        rss = [run["max_rss_kib"] / 1024 for run in opens]
        floor_walls = [run["open_wall_ms"] for run in result["read"]]
        floor_rss = [run["max_rss_kib"] / 1024 for run in result["read"]]
        limited = result["limited"]
        limited_text = (f"exit {limited['exit']}" if limited["exit"] != 0
                        else f"{limited['outcome']}, exit 0")
        met = (all(run["outcome"] == result["expected"] for run in opens)
               and limited["exit"] == 0 and limited["outcome"] == result["expected"]
               and max(walls) <= GOAL_SECONDS * 1000 and max(rss) * 1024 <= GOAL_KIB)
        outcome = opens[0]["outcome"]
        if outcome == "error":
            outcome += ": " + opens[0]["text"].split(": ", 1)[-1]
        rows.append(f"| {result['label']} | {outcome} | {spread(walls)} | {spread(rss)} | "
                    f"{statistics.median(floor_walls):.0f} ms; {statistics.median(floor_rss):.0f}"
                    f" MiB | {limited_text} | {result['expected']} in ≤ {GOAL_SECONDS} s, "
                    f"≤ 1 GiB; {result['expected']} under the limit | "
                    f"{'met' if met else 'MISSED'} |")
    print("\n".join(rows), file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
