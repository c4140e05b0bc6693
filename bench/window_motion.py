#!/usr/bin/env python3
"""What a pointer motion costs the real window under Xvfb, at two window sizes.

    python3 bench/window_motion.py LAYOUT_PROBE DEVICE ROUNDS WINDOW_WAKES [OTHER_WINDOW_WAKES]

WINDOW_WAKES is bench/window_wakes from a build (see bench/window_frames.py); DEVICE is a
headphones folder with a playlist "Big Mix" (make_device.py --big-folder 5000). The window
starts on DEVICE as "H:\\", the "Big Mix" section is opened with a click, and the window is
resized to each size in turn (640x720, 2560x1400). There two kinds of motion are sent,
REPEATS (20) times each, a quarter of a second apart:
  still: a move of one point over the open section's rows, which changes nothing drawn;
  hover: a move onto the "Refresh" button or back off it, which changes its look.
Per motion it takes the frames laid out, the frames drawn and swapped, the CPU time of the
program (all its threads, Mesa's drawing threads included) and of the X server, and the
time from the wake-up to the first frame on screen (for a program whose loop does not
report it: the first frame's share of the wake-up, every frame being drawn).

With OTHER_WINDOW_WAKES (another build, e.g. the previous commit's), every round runs both,
taking turns which goes first, and the figures of each round are also given as ratios
other / first. Prints one JSON object: per program, size and kind the median over all
motions with the lowest and highest round medians; per round ratios of the CPU per motion.
Machine load is noisy: compare the ratios, not the absolute times.
"""

import json
import os
import statistics
import subprocess
import sys
import time

import window_frames
from idle_cpu import run_time_ns

PAUSE = 0.25
REPEATS = 20
SIZES = [(640, 720), (2560, 1400)]
BIG = "Big Mix"


class Window(window_frames.Window):
    """The window on a screen room for the larger size, with the layout probe at hand."""

    def __init__(self, program, device, probe):
        super().__init__(program, device, screen="2600x1500")
        self.probe = probe

    def where(self, *query):
        out = subprocess.run([os.path.abspath(self.probe), *map(str, query)], cwd=self.work,
                             capture_output=True, text=True, check=True).stdout.split()
        return [int(v) for v in out]

    def quiet(self, seconds=PAUSE, limit=60.0):
        super().quiet(seconds, limit, step=0.02)


def motions(window, points):
    """Moves the pointer to each point in turn; per motion its frames, CPU and latency."""
    found = []
    for x, y in points:
        window.quiet()
        before = len(window.wakes())
        cpu = run_time_ns(window.program.pid)
        server = run_time_ns(window.xvfb.pid)
        window.xdotool("mousemove", "--window", window.id, x, y)
        time.sleep(PAUSE)
        window.quiet()
        new = window.wakes()[before:]
        cpu = run_time_ns(window.program.pid) - cpu
        server = run_time_ns(window.xvfb.pid) - server
        frames = sum(w["frames"] for w in new)
        shown = sum(w.get("shown", w["frames"]) for w in new)
        first = None
        for w in new:
            if "shown" not in w and w["frames"]:
                first = w["seconds"] / w["frames"]
                break
            if w.get("shown"):
                first = w["first_shown"]
                break
        found.append({"frames": frames, "shown": shown, "cpu_ms": cpu / 1e6,
                      "server_ms": server / 1e6,
                      "to_screen_ms": first * 1000 if first is not None else None})
    return found


def measure(program, device, probe):
    window = Window(program, device, probe)
    result = {}
    try:
        window.quiet(1.0)
        x, y = window.where("--section", BIG)
        window.xdotool("mousemove", "--window", window.id, x, y)
        window.quiet()
        window.xdotool("click", 1)
        window.quiet(1.0)
        for width, height in SIZES:
            window.xdotool("windowsize", "--sync", window.id, width, height)
            window.quiet(1.0)
            # The open section's song rows; a move of one point stays on the same row.
            still = (width // 2, height * 2 // 3)
            left, top, right, bottom = window.where("--open", BIG, "--resize", width, height,
                                                    "--rect", "##central_panel", "Refresh")
            button = ((left + right) // 2, (top + bottom) // 2)
            # Below the button, in the gap between the picker row and the next widget.
            beside = (button[0], bottom + 3)
            window.xdotool("mousemove", "--window", window.id, *still)
            window.quiet(1.0)
            size = f"{width}x{height}"
            result[size] = {
                "still": motions(window, [(still[0] + (i + 1) % 2, still[1])
                                          for i in range(REPEATS)]),
                "hover": motions(window, [button if i % 2 == 0 else beside
                                          for i in range(REPEATS)]),
            }
    finally:
        window.close()
    return result


def summary(rounds, size, kind):
    motions_all = [m for r in rounds for m in r[size][kind]]

    def figure(key):
        values = [m[key] for m in motions_all if m[key] is not None]
        per_round = [statistics.median(v) for v in
                     ([m[key] for m in r[size][kind] if m[key] is not None] for r in rounds) if v]
        if not values:
            return None
        return {"median": round(statistics.median(values), 2),
                "rounds_low": round(min(per_round), 2), "rounds_high": round(max(per_round), 2)}

    return {key: figure(key) for key in ("frames", "shown", "cpu_ms", "server_ms",
                                         "to_screen_ms")}


def main(argv):
    if len(argv) not in (4, 5):
        print(__doc__, file=sys.stderr)
        return 2
    probe, device, count = argv[0], argv[1], int(argv[2])
    programs = argv[3:]
    rounds = {p: [] for p in programs}
    load = []
    for i in range(count):
        order = programs if i % 2 == 0 else programs[::-1]
        for program in order:
            load.append(os.getloadavg()[0])
            rounds[program].append(measure(program, device, probe))
            print(f"round {i + 1} {program} done", file=sys.stderr)
    report = {"device": device, "rounds": count, "load_1min": [round(min(load), 1),
                                                               round(max(load), 1)]}
    for program in programs:
        report[program] = {f"{w}x{h}": {kind: summary(rounds[program], f"{w}x{h}", kind)
                                        for kind in ("still", "hover")} for w, h in SIZES}
    if len(programs) == 2:
        first, other = programs
        ratios = {}
        for w, h in SIZES:
            size = f"{w}x{h}"
            for kind in ("still", "hover"):
                for key in ("cpu_ms", "server_ms"):
                    per_round = []
                    for a, b in zip(rounds[first], rounds[other]):
                        ma = statistics.median(m[key] for m in a[size][kind])
                        mb = statistics.median(m[key] for m in b[size][kind])
                        per_round.append(mb / ma if ma else float("nan"))
                    ratios[f"{size} {kind} {key}"] = {
                        "median": round(statistics.median(per_round), 3),
                        "low": round(min(per_round), 3), "high": round(max(per_round), 3)}
        report["ratios_other_over_first"] = ratios
    print(json.dumps(report, indent=1))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
