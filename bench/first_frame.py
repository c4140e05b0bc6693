#!/usr/bin/env python3
"""Times the real window from exec to its first shown frame, and its peak memory.

    python3 bench/first_frame.py FIRST_FRAME PROGRAM RUNS [NAME=DEVICE ...]

Starts one Xvfb, then RUNS times over every case in turn (so all cases see the same load):
PROGRAM without headphones ("none"), and for each NAME=DEVICE with DEVICE linked into a fresh
working folder as the drive root "H:\\", which the start-up scan opens. Each start is watched
by FIRST_FRAME (bench/first_frame.cpp): seconds from exec to the first drawing into the mapped
window, and VmHWM once the process has settled. Prints one JSON object with every run's
figures per case.
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile


def start_xvfb():
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24",
                               "-nolisten", "tcp"], pass_fds=(write,),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as f:
        number = f.readline().strip()
    if not number:
        server.kill()
        raise RuntimeError("Xvfb did not start")
    return server, ":" + number


def one_start(tool, program, device, env):
    work = tempfile.mkdtemp(prefix="velmora-first-frame-")
    try:
        if device:
            os.symlink(os.path.abspath(device), os.path.join(work, "H:\\"))
        result = subprocess.run([os.path.abspath(tool), os.path.abspath(program)], cwd=work,
                                env=env, capture_output=True, text=True, timeout=120)
        try:
            return json.loads(result.stdout)
        except ValueError:
            return {"error": f"no report (status {result.returncode}): {result.stderr[-300:]}"}
    except subprocess.TimeoutExpired:
        return {"error": "timed out"}
    finally:
        shutil.rmtree(work)


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    tool, program, runs = argv[0], argv[1], int(argv[2])
    cases = [("none", None)] + [tuple(arg.split("=", 1)) for arg in argv[3:]]
    server, display = start_xvfb()
    env = dict(os.environ, DISPLAY=display, GSETTINGS_BACKEND="memory", NO_AT_BRIDGE="1")
    report = {"runs": runs, "cases": {name: [] for name, _ in cases}}
    try:
        for _ in range(runs):
            for name, device in cases:
                report["cases"][name].append(one_start(tool, program, device, env))
    finally:
        server.terminate()
        server.wait()
    print(json.dumps(report))
    failed = any("error" in run for runs_of in report["cases"].values() for run in runs_of)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
