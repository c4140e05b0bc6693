#!/usr/bin/env python3
"""Runs the real window under Xvfb on a headphones folder and measures its idle CPU time.

    python3 bench/idle_cpu.py PROGRAM DEVICE [SECONDS]

The program starts in a fresh working folder that holds DEVICE as the drive root "H:\\" (a
link), which its headphones scan finds. Once the window is mapped and the start-up work has
settled, the process is left alone for SECONDS (10) and the CPU time it used meanwhile is
read from /proc/<pid>/stat (user + system). Prints one JSON object. With
VELMORA_IDLE_SCREENSHOT=<file.png> set, a screenshot of the idle window is saved there.
"""

import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

TICK = os.sysconf("SC_CLK_TCK")
TITLE = "Velmora 0.2.0"


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICK  # utime, stime


def run_time_ns(pid):
    """Summed scheduler run time of every thread, finer than the clock ticks of stat."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
        except OSError:
            pass
    return total


def children(pid):
    found = []
    try:
        for task in os.listdir(f"/proc/{pid}/task"):
            with open(f"/proc/{pid}/task/{task}/children") as f:
                found += [int(c) for c in f.read().split()]
    except OSError:
        pass
    return found


def find_program(root_pid, program, deadline):
    target = os.path.realpath(program)
    while time.monotonic() < deadline:
        todo = [root_pid]
        while todo:
            pid = todo.pop()
            try:
                if os.path.realpath(f"/proc/{pid}/exe") == target:
                    return pid
            except OSError:
                pass
            todo += children(pid)
        time.sleep(0.05)
    return None


def display_env(pid):
    with open(f"/proc/{pid}/environ", "rb") as f:
        pairs = [item.split(b"=", 1) for item in f.read().split(b"\0") if b"=" in item]
    env = dict(os.environ)
    for key, value in pairs:
        if key in (b"DISPLAY", b"XAUTHORITY"):
            env[key.decode()] = value.decode()
    return env


def window_shown(env):
    result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", TITLE], env=env,
                            capture_output=True, text=True)
    return result.returncode == 0 and result.stdout.strip() != ""


def measure(program, device, seconds):
    work = tempfile.mkdtemp(prefix="velmora-idle-")
    os.symlink(os.path.abspath(device), os.path.join(work, "H:\\"))
    started = time.monotonic()
    shell = subprocess.Popen(["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24",
                              os.path.abspath(program)], cwd=work, start_new_session=True,
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    report = {"device": device, "seconds": seconds}
    try:
        pid = find_program(shell.pid, program, started + 30)
        if pid is None:
            report["error"] = "the program did not start"
            if shell.poll() is not None:
                report["error"] += ": " + shell.stderr.read().decode(errors="replace")[-500:]
            return report
        env = display_env(pid)
        while not window_shown(env):
            if shell.poll() is not None or time.monotonic() > started + 60:
                report["error"] = "no window appeared"
                return report
            time.sleep(0.1)
        report["window_after_s"] = round(time.monotonic() - started, 3)
        # Start-up is over once a whole second passes without CPU use (at most 20 s).
        last, quiet_since = run_time_ns(pid), time.monotonic()
        while time.monotonic() - quiet_since < 1.0 and time.monotonic() < started + 80:
            time.sleep(0.1)
            now = run_time_ns(pid)
            if now - last > 2_000_000:
                last, quiet_since = now, time.monotonic()
        report["startup_cpu_s"] = round(cpu_seconds(pid), 3)
        report["startup_run_time_s"] = round(run_time_ns(pid) / 1e9, 4)
        cpu_before, run_before = cpu_seconds(pid), run_time_ns(pid)
        time.sleep(seconds)
        report["idle_cpu_s"] = round(cpu_seconds(pid) - cpu_before, 3)
        report["idle_run_time_s"] = round((run_time_ns(pid) - run_before) / 1e9, 4)
        report["threads"] = len(os.listdir(f"/proc/{pid}/task"))
        # A picture of the idle window, to see what it was showing (after the measurement,
        # so the capture's own drawing is not counted).
        shot = os.environ.get("VELMORA_IDLE_SCREENSHOT")
        if shot:
            subprocess.run(["import", "-window", "root", os.path.abspath(shot)], env=env,
                           check=False)
        os.kill(pid, signal.SIGTERM)
        try:
            shell.wait(timeout=10)
        except subprocess.TimeoutExpired:
            pass
        return report
    finally:
        if shell.poll() is None:
            os.killpg(shell.pid, signal.SIGKILL)
            shell.wait()
        os.unlink(os.path.join(work, "H:\\"))
        # The program keeps no files of its own; anything left here was written by it.
        left = sorted(os.listdir(work))
        if left:
            report["files_left_in_working_folder"] = left
        shutil.rmtree(work)


def main(argv):
    if len(argv) not in (2, 3):
        print(__doc__, file=sys.stderr)
        return 2
    report = measure(argv[0], argv[1], float(argv[2]) if len(argv) == 3 else 10.0)
    print(json.dumps(report))
    return 1 if "error" in report else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
