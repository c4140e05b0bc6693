#!/usr/bin/env python3
"""The first open in a fresh process, as a user gets it: runs bench/first_open.cpp's program many
times on each device, build_plan and the bare floor alternately, each in a new process.

    python3 bench/first_open.py FIRST_OPEN_PROGRAM RUNS DEVICE [DEVICE...]

Prints JSON: for each device the CPU and wall times (ms) of every run of both. One untimed run
of each first brings the device's files into the page cache, so what is left is the program's
own start: page faults of fresh memory and code, and the first use of the allocator.
"""

import json
import subprocess
import sys


def once(program, device, mode):
    out = subprocess.run([program, device, mode], capture_output=True, text=True, check=True,
                         timeout=300)
    return json.loads(out.stdout)


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    program, runs, devices = argv[0], int(argv[1]), argv[2:]
    results = {}
    for device in devices:
        once(program, device, "plan")
        once(program, device, "bare")
        plan, bare = [], []
        for _ in range(runs):
            plan.append(once(program, device, "plan"))
            bare.append(once(program, device, "bare"))
        # Each counts the songs of its own walk: a floor that walked fewer did less work.
        counts = {r["songs"] for r in plan + bare}
        if len(counts) != 1:
            print(f"{device}: the open and its floor walked {sorted(counts)} songs",
                  file=sys.stderr)
            return 1
        results[device] = {
            "songs": plan[0]["songs"],
            "plan_cpu_ms": [r["cpu_ms"] for r in plan], "plan_wall_ms": [r["wall_ms"] for r in plan],
            "bare_cpu_ms": [r["cpu_ms"] for r in bare], "bare_wall_ms": [r["wall_ms"] for r in bare],
        }
    json.dump(results, sys.stdout)
    print()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
