#!/usr/bin/env python3
"""Turns the result files of scripts/bench.sh into one table of figures against their goals.

    python3 bench/summarize.py RESULTS_FOLDER

Prints the table as Markdown (also written to RESULTS_FOLDER/summary.md). Google Benchmark
figures are the medians of their repetitions, in CPU time per iteration (user + system; the
benchmarks are single-threaded), which other processes on a shared machine disturb far less
than wall time; wall times stay in the JSON files. Each ratio divides two figures of the same
run.
"""

import json
import os
import sys


def load(folder, name):
    try:
        with open(os.path.join(folder, name)) as f:
            return json.load(f)
    except (OSError, ValueError) as error:
        return {"error": f"{name}: {error}"}


def medians(results):
    """Benchmark name -> its median run (or its only run when not repeated)."""
    found = {}
    for run in results.get("benchmarks", []):
        if run.get("error_occurred"):
            found[run["run_name"]] = {"error": run.get("error_message", "failed")}
            continue
        if run.get("run_type") == "aggregate" and run.get("aggregate_name") != "median":
            continue
        found.setdefault(run["run_name"], run)
        if run.get("aggregate_name") == "median":
            found[run["run_name"]] = run
    return found


def ms(run):
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[run.get("time_unit", "ns")]
    return run["cpu_time"] * scale


def mb_per_s(run):
    """Google Benchmark's rate, which it takes from CPU time as well."""
    return run["bytes_per_second"] / 1e6


class Table:
    def __init__(self):
        self.rows = []

    def add(self, figure, subject, floor, ratio, goal, met):
        verdict = "not measured" if met is None else ("met" if met else "MISSED")
        self.rows.append((figure, subject, floor, ratio, goal, verdict))

    def missing(self, figure, why):
        self.rows.append((figure, why, "", "", "", "not measured"))

    def markdown(self):
        head = ("figure", "measured", "floor", "ratio", "goal", "verdict")
        lines = ["| " + " | ".join(head) + " |", "|" + "---|" * len(head)]
        lines += ["| " + " | ".join(str(c) for c in row) + " |" for row in self.rows]
        return "\n".join(lines)


def opening(table, results):
    runs = medians(results)
    for songs in (1000, 10000, 50000):
        subject = runs.get(f"BM_BuildPlan/{songs}")
        floor = runs.get(f"BM_BareOpenFloor/{songs}")
        name = f"open, {songs:,} songs"
        if not subject or not floor or "error" in subject or "error" in floor:
            why = (subject or {}).get("error") or (floor or {}).get("error") or "no result"
            table.missing(name, why)
            continue
        ratio = ms(subject) / ms(floor)
        goal = "≤ 1.5× floor" if songs >= 10000 else "(reference)"
        table.add(name, f"{ms(subject):.2f} ms", f"{ms(floor):.2f} ms (bare walk + reads)",
                  f"{ratio:.2f}×", goal, ratio <= 1.5 if songs >= 10000 else True)


    walk, bare = runs.get("BM_CollectMusicFiles/50000"), runs.get("BM_BareWalkFloor/50000")
    if walk and bare and "error" not in walk and "error" not in bare:
        table.add("of which the walk, 50,000 songs", f"{ms(walk):.2f} ms",
                  f"{ms(bare):.2f} ms (bare walk)", f"{ms(walk) / ms(bare):.2f}×", "(reference)",
                  True)


def json_reading(table, results):
    runs = medians(results)
    subject, floor = runs.get("BM_ReadAllSongs"), runs.get("BM_RapidJsonFloor")
    name = "read allsong.lst, 50,000 songs"
    if not subject or not floor or "error" in subject or "error" in floor:
        table.missing(name, (subject or {}).get("error") or (floor or {}).get("error")
                      or "no result")
        return
    mine, yard = mb_per_s(subject), mb_per_s(floor)
    plain = runs.get("BM_RapidJsonNoValidation")
    note = (f"; {mb_per_s(plain):.0f} MB/s without UTF-8 validation"
            if plain and "error" not in plain else "")
    table.add(name, f"{mine:.0f} MB/s", f"{yard:.0f} MB/s (RapidJSON, validating){note}",
              f"{mine / yard:.2f}×", "≥ 0.5× floor", mine / yard >= 0.5)


ORDERS = ["Name (A to Z)", "Name (Z to A)", "Date modified (newest first)",
          "Date modified (oldest first)", "Custom"]


def song_order(table, results):
    runs = medians(results)
    floor = runs.get("BM_ByteSortFloor")
    for value, label in enumerate(ORDERS):
        subject = runs.get(f"BM_SongOrder/order:{value}")
        name = f"song_order, 5,000 songs, {label}"
        if not subject or not floor or "error" in subject or "error" in floor:
            table.missing(name, (subject or {}).get("error") or (floor or {}).get("error")
                          or "no result")
            continue
        ratio = ms(subject) / ms(floor)
        is_name_order = value < 2
        table.add(name, f"{ms(subject) * 1000:.0f} µs",
                  f"{ms(floor) * 1000:.0f} µs (std::stable_sort, bytes)", f"{ratio:.2f}×",
                  "≤ 3× floor" if is_name_order else "(reference)",
                  ratio <= 3 if is_name_order else True)


def frame(table, results):
    runs = medians(results)
    subject = runs.get("BM_Frame")
    name = "frame, 50,000-song plan, 5,000 songs open"
    if not subject or "error" in subject:
        table.missing(name, (subject or {}).get("error") or "no result")
        return
    parts = [(label, runs.get(key)) for label, key in [
        ("no headphones", "BM_FrameNoHeadphones"), ("all sections closed", "BM_FrameSectionsClosed"),
        ("open playlist's song_order", "BM_FrameOpenPlaylistOrder"),
        ("its byte sort", "BM_FrameOpenPlaylistByteSort")]]
    floor = "; ".join(f"{label} {ms(run):.2f} ms" for label, run in parts
                      if run and "error" not in run)
    table.add(name, f"{ms(subject):.2f} ms", floor, "", "≤ 4 ms", ms(subject) <= 4.0)


def memory(table, result):
    name = "peak memory, open 50,000 songs"
    if "error" in result:
        table.missing(name, result["error"])
        return
    extra = (result["open_kib"] - result["baseline_kib"]) / 1024
    table.add(name, f"{result['open_kib'] / 1024:.1f} MiB",
              f"{result['baseline_kib'] / 1024:.1f} MiB (empty program)",
              f"+{extra:.1f} MiB", "≤ +64 MiB", extra <= 64)


def writing(table, result):
    name = "create playlists, system calls"
    if "error" in result:
        table.missing(name, result["error"])
        return
    measured = (f"{result['files_written']} files ({result.get('playlists', '?')} playlists), "
                f"{result['opens_for_writing']} opens for writing, {result['fsyncs']} fsyncs")
    faults = "; ".join(result["faults"][:3]) or "none"
    table.add(name, measured, f"{result['expected_files']} files", f"faults: {faults}",
              "1 open and 1 fsync per file", not result["faults"])


def idle(table, result):
    name = "idle window, 10,000 songs, 10 s"
    if "error" in result:
        table.missing(name, result["error"])
        return
    left = result.get("files_left_in_working_folder")
    note = f"; left files: {', '.join(left)}" if left else ""
    table.add(name, f"{result['idle_cpu_s']:.3f} s CPU "
              f"({result['idle_run_time_s']:.4f} s scheduled)",
              f"start-up {result['startup_cpu_s']:.2f} s CPU{note}", "", "< 0.05 s",
              result["idle_cpu_s"] < 0.05)


def window(table, result):
    name = "window frame under Xvfb, 10,000 songs (layout, software drawing, swap)"
    if "error" in result:
        table.missing(name, result["error"])
        return
    table.add(name, f"{result['frame_ms_median']:.2f} ms", "", "", "(reference)", True)
    events = [("mouse_move", "a mouse move"), ("click_on_nothing", "a click on no widget"),
              ("key_tab", "a Tab key (down and up)"),
              ("click_opens_combo", "a click that opens a combo box")]
    for key, what in events:
        kind = result.get(key)
        if not kind:
            table.missing(f"frames for {what}", "not measured")
            continue
        per_event = kind["wakes"] / kind["events"]
        table.add(f"frames for {what}", f"{kind['frames_per_event']:.1f} frames",
                  f"{per_event:.1f} wake-ups per event", "", "(reference)", True)


def main(argv):
    if len(argv) != 1:
        print(__doc__, file=sys.stderr)
        return 2
    folder = argv[0]
    table = Table()
    opening(table, load(folder, "opening.json"))
    json_reading(table, load(folder, "json.json"))
    song_order(table, load(folder, "song_order.json"))
    frame(table, load(folder, "frame.json"))
    memory(table, load(folder, "memory.json"))
    writing(table, load(folder, "create.json"))
    idle(table, load(folder, "idle.json"))
    window(table, load(folder, "window.json"))
    machine = load(folder, "machine.json")
    text = (f"Machine: {machine.get('cpu', '?')}, {machine.get('nproc', '?')} cores\n\n"
            + table.markdown() + "\n")
    with open(os.path.join(folder, "summary.md"), "w") as f:
        f.write(text)
    print(text, end="")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
