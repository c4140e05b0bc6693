#!/usr/bin/env python3
"""Drives the real window under Xvfb with X events and counts the frames each event costs.

    python3 bench/window_frames.py WINDOW_WAKES DEVICE [REPEATS]

WINDOW_WAKES is bench/window_wakes from the build: the program's own window loop, which
prints one line per wake-up with the frames it drew and the time they took (laying out,
drawing with Mesa's software renderer, swapping). It starts in a fresh working folder that
holds DEVICE as the drive root "H:\\", so the start-up scan opens it. Once the window has
been quiet for a second, each kind of event is sent REPEATS (20) times, a quarter of a
second apart, and the wake-ups that followed are added up. Prints one JSON object:
per kind of event the frames per event and the wall time per frame (median of the
wake-ups), and over all wake-ups the median time of one frame.
"""

import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

PAUSE = 0.25


class Window:
    """The program started under a private Xvfb of `screen` size, on DEVICE as "H:\\"."""

    def __init__(self, program, device, screen="1280x1024"):
        self.work = tempfile.mkdtemp(prefix="velmora-frames-")
        os.symlink(os.path.abspath(device), os.path.join(self.work, "H:\\"))
        read, write = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0",
                                      f"{screen}x24", "-nolisten", "tcp"], pass_fds=(write,),
                                     stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            display = f.readline().strip()
        self.env = dict(os.environ, DISPLAY=f":{display}", GSETTINGS_BACKEND="memory")
        self.log = os.path.join(self.work, "wakes.jsonl")
        with open(self.log, "w") as out:
            self.program = subprocess.Popen([os.path.abspath(program)], cwd=self.work,
                                            env=self.env, stdout=out,
                                            stderr=subprocess.DEVNULL)
        self.id = subprocess.run(["timeout", "60", "xdotool", "search", "--sync",
                                  "--onlyvisible", "--classname", "^velmora$"], env=self.env,
                                 capture_output=True, text=True, check=True).stdout.split()[0]

    def xdotool(self, *args):
        subprocess.run(["xdotool", *map(str, args)], env=self.env, check=True)

    def key(self, name):
        # Held for a moment: a press and release taken in one batch of events is lost.
        self.xdotool("keydown", name)
        time.sleep(0.05)
        self.xdotool("keyup", name)

    def wakes(self):
        with open(self.log) as f:
            return [json.loads(line) for line in f if line.strip()]

    def quiet(self, seconds=1.0, limit=60.0, step=0.05):
        """Waits until no wake-up has come for `seconds` (at most `limit`)."""
        start = time.monotonic()
        count, since = len(self.wakes()), time.monotonic()
        while time.monotonic() - since < seconds and time.monotonic() - start < limit:
            time.sleep(step)
            now = len(self.wakes())
            if now != count:
                count, since = now, time.monotonic()

    def close(self):
        for process in (self.program, self.xvfb):
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        shutil.rmtree(self.work)


def measure(window, name, repeats, event, undo=None):
    """Sends `event` `repeats` times; `undo`, when given, puts the window back after each."""
    frames, shown, wakes, times = 0, 0, 0, []
    for _ in range(repeats):
        window.quiet(PAUSE)
        before = len(window.wakes())
        event()
        time.sleep(PAUSE)
        window.quiet(PAUSE)
        new = window.wakes()[before:]
        frames += sum(w["frames"] for w in new)
        shown += sum(w.get("shown", w["frames"]) for w in new)
        wakes += len(new)
        times += [w["seconds"] / w["frames"] for w in new if w["frames"]]
        if undo:
            undo()
    return name, {"events": repeats, "wakes": wakes, "frames": frames,
                  "frames_per_event": round(frames / repeats, 2),
                  "drawn_per_event": round(shown / repeats, 2),
                  "frame_ms": round(statistics.median(times) * 1000, 3) if times else None}


def main(argv):
    if len(argv) not in (2, 3):
        print(__doc__, file=sys.stderr)
        return 2
    repeats = int(argv[2]) if len(argv) == 3 else 20
    window = Window(argv[0], argv[1])
    report = {"device": argv[1]}
    try:
        window.quiet()
        w = window.id
        # An empty spot of the central panel, below the backups heading.
        empty = (320, 560)
        combo = (300, 18)
        window.xdotool("mousemove", "--window", w, *map(str, empty))
        window.quiet()
        moves = iter(range(10 ** 6))
        kinds = [
            measure(window, "mouse_move", repeats, lambda: window.xdotool(
                "mousemove", "--window", w, str(empty[0] + (next(moves) + 1) % 2), str(empty[1]))),
            measure(window, "click_on_nothing", repeats, lambda: window.xdotool("click", "1")),
            measure(window, "key_tab", repeats, lambda: window.key("Tab")),
        ]
        window.xdotool("mousemove", "--window", w, *map(str, combo))
        window.quiet()
        kinds.append(measure(window, "click_opens_combo", repeats,
                             lambda: window.xdotool("click", "1"),
                             undo=lambda: window.key("Escape")))
        report.update(kinds)
        all_times = [x["seconds"] / x["frames"] for x in window.wakes() if x["frames"]]
        report["frame_ms_median"] = round(statistics.median(all_times) * 1000, 3)
    except (subprocess.CalledProcessError, IndexError, OSError) as error:
        report["error"] = str(error)
    finally:
        window.close()
    print(json.dumps(report))
    return 1 if "error" in report else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
