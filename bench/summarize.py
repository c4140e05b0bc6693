#!/usr/bin/env python3
"""Turns the result files of scripts/bench.sh into one table of figures against their goals.

    python3 bench/summarize.py RESULTS_FOLDER

Prints the table as Markdown (also written to RESULTS_FOLDER/summary.md). Google Benchmark
figures are the medians of their repetitions, in CPU time per iteration (user + system; the
benchmarks are single-threaded), which other processes on a shared machine disturb far less
than wall time; wall times stay in the JSON files. Each ratio divides two figures of the same
run, and comes with its spread: repetition k of the subject divided by repetition k of its
floor, for every k, given as the median of those ratios and their range (min–max). A goal that
lies inside that range is met or missed only within the noise, and the verdict says so.
"""

import json
import os
import statistics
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


def repetitions(results):
    """Benchmark name -> its single runs, in repetition order (empty when only aggregates)."""
    found = {}
    for run in results.get("benchmarks", []):
        if run.get("run_type") == "iteration" and not run.get("error_occurred"):
            found.setdefault(run["run_name"], []).append(run)
    for runs in found.values():
        runs.sort(key=lambda run: run.get("repetition_index", 0))
    return found


def median(values):
    values = sorted(values)
    n = len(values)
    return values[n // 2] if n % 2 else (values[n // 2 - 1] + values[n // 2]) / 2


class Ratio:
    """A ratio of two measured figures with its spread over paired repetitions."""

    def __init__(self, pairs, fallback):
        ratios = [a / b for a, b in pairs if b > 0]
        if ratios:
            self.value, self.low, self.high, self.count = (
                median(ratios), min(ratios), max(ratios), len(ratios))
        else:
            self.value = self.low = self.high = fallback
            self.count = 1

    def text(self, digits=2):
        if self.count < 2:
            return f"{self.value:.{digits}f}×"
        return (f"{self.value:.{digits}f}× ({self.low:.{digits}f}–{self.high:.{digits}f} over "
                f"{self.count})")

    def within(self, bound):
        return self.count > 1 and self.low <= bound <= self.high

    def at_most(self, bound):
        """Verdict for a goal of at most `bound`: True, False, or a text when inside the noise."""
        if self.within(bound) and self.high != self.low:
            return "met (within noise)" if self.value <= bound else "MISSED (within noise)"
        return self.value <= bound

    def at_least(self, bound):
        if self.within(bound) and self.high != self.low:
            return "met (within noise)" if self.value >= bound else "MISSED (within noise)"
        return self.value >= bound


def paired_ratio(reps, subject, floor, value):
    """Ratio of two benchmarks, repetition by repetition, with `value` giving a run's figure."""
    a, b = reps.get(subject, []), reps.get(floor, [])
    return [(value(x), value(y)) for x, y in zip(a, b)]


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
        if isinstance(met, str):
            verdict = met
        else:
            verdict = "not measured" if met is None else ("met" if met else "MISSED")
        self.rows.append((figure, subject, floor, ratio, goal, verdict))

    def missing(self, figure, why):
        self.rows.append((figure, why, "", "", "", "not measured"))

    def markdown(self):
        head = ("figure", "measured", "floor", "ratio", "goal", "verdict")
        lines = ["| " + " | ".join(head) + " |", "|" + "---|" * len(head)]
        lines += ["| " + " | ".join(str(c) for c in row) + " |" for row in self.rows]
        return "\n".join(lines)


OPEN_GOAL = 1.25


def opening(table, results):
    """Each open against the raw floor (getdents64), the readdir floor beside it."""
    runs = medians(results)
    reps = repetitions(results)
    cases = [(f"open, {songs:,} songs", "", f"/{songs}", songs >= 10000)
             for songs in (1000, 10000, 50000)]
    cases.append(("open, 10,000 songs, names of about 240 bytes", "LongNames", "/10000", True))
    cases.append(("open, 20,000 folders of 5 songs", "FoldersOf5", "/100000", True))
    for name, kind, arg, has_goal in cases:
        subject_name = f"BM_BuildPlan{kind}{arg}"
        floor_name = f"BM_RawOpenFloor{kind}{arg}"
        subject, floor = runs.get(subject_name), runs.get(floor_name)
        if not subject or not floor or "error" in subject or "error" in floor:
            why = (subject or {}).get("error") or (floor or {}).get("error") or "no result"
            table.missing(name, why)
            continue
        ratio = Ratio(paired_ratio(reps, subject_name, floor_name, ms), ms(subject) / ms(floor))
        readdir = runs.get(f"BM_BareOpenFloor{kind}{arg}")
        beside = (f"; readdir floor {ms(readdir):.2f} ms" if readdir and "error" not in readdir
                  else "")
        goal = f"≤ {OPEN_GOAL}× floor" if has_goal else "(reference)"
        table.add(name, f"{ms(subject):.2f} ms",
                  f"{ms(floor):.2f} ms (raw getdents64 walk + reads){beside}",
                  ratio.text(), goal, ratio.at_most(OPEN_GOAL) if has_goal else True)

    walk, raw = runs.get("BM_CollectMusicFiles/50000"), runs.get("BM_RawWalkFloor/50000")
    if walk and raw and "error" not in walk and "error" not in raw:
        ratio = Ratio(paired_ratio(reps, "BM_CollectMusicFiles/50000", "BM_RawWalkFloor/50000",
                                   ms), ms(walk) / ms(raw))
        note = "; no difference beyond the noise" if ratio.within(1.0) else ""
        readdir = runs.get("BM_BareWalkFloor/50000")
        beside = (f"; readdir walk {ms(readdir):.2f} ms" if readdir and "error" not in readdir
                  else "")
        table.add("of which the walk, 50,000 songs", f"{ms(walk):.2f} ms",
                  f"{ms(raw):.2f} ms (raw getdents64 walk){beside}{note}", ratio.text(),
                  "(reference)", True)


def first_open(table, result, warm):
    """One open in a fresh process per run, against the floor's first call in one."""
    if "error" in result:
        table.missing("first open in a fresh process", result["error"])
        return
    warm_runs = medians(warm)
    for device, runs in result.items():
        songs = runs["songs"]
        long_names = "-long" in os.path.basename(device)
        name = f"first open in a fresh process, {songs:,} songs" + (
            ", names of about 240 bytes" if long_names else "")
        plan, bare = runs["plan_cpu_ms"], runs["bare_cpu_ms"]
        ratio = Ratio(list(zip(plan, bare)), median(plan) / median(bare))
        warm_name = f"BM_BuildPlan{'LongNames' if long_names else ''}/{songs}"
        warm_run = warm_runs.get(warm_name)
        beside = (f"; warm {ms(warm_run):.2f} ms" if warm_run and "error" not in warm_run
                  else "")
        table.add(name, f"{median(plan):.2f} ms ({min(plan):.1f}–{max(plan):.1f}){beside}",
                  f"{median(bare):.2f} ms ({min(bare):.1f}–{max(bare):.1f}) (raw floor, also "
                  f"fresh)", ratio.text(), "(reference)", True)


def json_reading(table, results):
    """read_all_songs as a fraction of simdjson On-Demand's rate, RapidJSON's beside it."""
    runs = medians(results)
    reps = repetitions(results)
    subject, floor = runs.get("BM_ReadAllSongs"), runs.get("BM_SimdjsonOnDemandFloor")
    name = "read allsong.lst, 50,000 songs"
    if not subject or not floor or "error" in subject or "error" in floor:
        table.missing(name, (subject or {}).get("error") or (floor or {}).get("error")
                      or "no result")
        return
    mine, yard = mb_per_s(subject), mb_per_s(floor)
    ratio = Ratio(paired_ratio(reps, "BM_ReadAllSongs", "BM_SimdjsonOnDemandFloor", mb_per_s),
                  mine / yard)
    notes = []
    for label, key in [("RapidJSON SAX with SIMD scan + one UTF-8 pass", "BM_RapidJsonSaxFloor"),
                       ("RapidJSON DOM, validating", "BM_RapidJsonDomValidating"),
                       ("DOM, not validating", "BM_RapidJsonDomNoValidation"),
                       ("the UTF-8 pass alone", "BM_Utf8Validation")]:
        run = runs.get(key)
        if run and "error" not in run:
            notes.append(f"{label} {mb_per_s(run):.0f} MB/s")
    note = f"; {', '.join(notes)}" if notes else ""
    kernel = floor.get("label") or "?"
    table.add(name, f"{mine:.0f} MB/s",
              f"{yard:.0f} MB/s (simdjson On-Demand, {kernel} kernel){note}",
              ratio.text() + " of the floor's rate", "≥ 0.5× floor", ratio.at_least(0.5))


def wall_ms(run):
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[run.get("time_unit", "ns")]
    return run["real_time"] * scale


def creating(table, results):
    """Create playlists against writing one flushed m3u file per playlist, in wall time."""
    runs = medians(results)
    reps = repetitions(results)
    def named(prefix):
        """The run name that starts so (Google Benchmark puts the run's settings after it)."""
        return next((key for key in runs if key.startswith(prefix)), prefix)

    for playlists in (126, 20000):
        name = f"create playlists, {playlists:,} playlists (wall time)"
        subject_name = named(f"BM_CreatePlaylists/{playlists}/")
        floor_name = named(f"BM_M3uFlushedFloor/{playlists}/")
        subject, floor = runs.get(subject_name), runs.get(floor_name)
        if not subject or not floor or "error" in subject or "error" in floor:
            table.missing(name, (subject or {}).get("error") or (floor or {}).get("error")
                          or "no result")
            continue
        ratio = Ratio(paired_ratio(reps, subject_name, floor_name, wall_ms),
                      wall_ms(subject) / wall_ms(floor))
        unflushed = runs.get(named(f"BM_M3uUnflushed/{playlists}/"))
        beside = (f"; the same unflushed {wall_ms(unflushed):.1f} ms"
                  if unflushed and "error" not in unflushed else "")
        table.add(name, f"{wall_ms(subject):.1f} ms",
                  f"{wall_ms(floor):.1f} ms (one m3u file per playlist, each flushed){beside}",
                  ratio.text(), "(reference)", True)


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


def frame_row(table, results, name, subject_key, parts, goal_ms=4.0):
    """One frame figure against its goal (4 ms unless given), with the frames that split its
    cost."""
    runs = medians(results)
    subject = runs.get(subject_key)
    if not subject or "error" in subject:
        table.missing(name, (subject or {}).get("error") or "no result")
        return
    floor = "; ".join(f"{label} {ms(runs[key]):.2f} ms" for label, key in parts
                      if runs.get(key) and "error" not in runs[key])
    table.add(name, f"{ms(subject):.2f} ms", floor, "", f"≤ {goal_ms:g} ms",
              ms(subject) <= goal_ms)


def frame(table, results):
    frame_row(table, results, "frame, 50,000-song plan, 5,000 songs open", "BM_Frame", [
        ("no headphones", "BM_FrameNoHeadphones"), ("all sections closed", "BM_FrameSectionsClosed"),
        ("open playlist's song_order", "BM_FrameOpenPlaylistOrder"),
        ("its byte sort", "BM_FrameOpenPlaylistByteSort")])
    frame_row(table, results, "frame, one playlist of 200,000 songs open",
              "BM_FrameHugePlaylistOpen", [
                  ("no headphones", "BM_FrameNoHeadphones"),
                  ("the frame in which its order changes (once)",
                   "BM_FrameHugePlaylistOrderChanged")])
    frame_row(table, results, "frame, 20,000 sections, all closed", "BM_FrameManySectionsClosed",
              [("no headphones", "BM_FrameNoHeadphones")], goal_ms=2.0)


def notices_frame(table, results):
    frame_row(table, results, "frame, About window with the third-party notices open",
              "BM_FrameNoticesOpen", [
                  ("no headphones", "BM_FrameNoHeadphones"),
                  ("the notices wrapped anew (once per width)", "BM_NoticesWrapOnce")])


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


FIRST_FRAME_CASES = [("none", "no headphones"), ("ascii", "10,000 songs, ASCII names"),
                     ("cjk", "10,000 songs, CJK names")]
FIRST_FRAME_GOALS = {"none": 0.35, "cjk": 0.5}  # seconds
WINDOW_MEMORY_GOAL_MIB = 30  # the CJK device over no headphones


def spread(values, unit, digits):
    """Median, then the range of the runs around it."""
    return (f"{statistics.median(values):.{digits}f} {unit} "
            f"({min(values):.{digits}f}–{max(values):.{digits}f} over {len(values)} runs)")


def first_frame(table, result):
    if "error" in result:
        for _, label in FIRST_FRAME_CASES:
            table.missing(f"first frame, {label}", result["error"])
        return
    good = {}
    for key, label in FIRST_FRAME_CASES:
        runs = result.get("cases", {}).get(key, [])
        errors = [run["error"] for run in runs if "error" in run]
        if errors or not runs:
            table.missing(f"first frame, {label}", errors[0] if errors else "no runs")
            continue
        good[key] = runs
        drawn = [run["drawn_s"] for run in runs]
        mapped = [run["mapped_s"] for run in runs]
        goal = FIRST_FRAME_GOALS.get(key)
        table.add(f"first frame, {label}", spread(drawn, "s", 3),
                  f"window mapped at {statistics.median(mapped):.3f} s", "",
                  f"≤ {goal} s" if goal else "(reference)",
                  statistics.median(drawn) <= goal if goal else True)
    if "none" not in good:
        return
    base = [run["hwm_kib"] / 1024 for run in good["none"]]
    table.add("window peak memory, no headphones", spread(base, "MiB", 1), "", "",
              "(reference)", True)
    for key, label in FIRST_FRAME_CASES[1:]:
        if key not in good:
            continue
        peak = [run["hwm_kib"] / 1024 for run in good[key]]
        extra = statistics.median(peak) - statistics.median(base)
        is_goal = key == "cjk"
        table.add(f"window peak memory, {label}", spread(peak, "MiB", 1),
                  f"{statistics.median(base):.1f} MiB (no headphones)", f"+{extra:.1f} MiB",
                  f"≤ +{WINDOW_MEMORY_GOAL_MIB} MiB" if is_goal else "(reference)",
                  extra <= WINDOW_MEMORY_GOAL_MIB if is_goal else True)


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


FLOOD_GOAL_S = 10
FLOOD_GOAL_MIB = 1024


def entry_floods(table, result):
    """bench/entry_floods.py: hostile files up to the read cap, each against its goal."""
    if "error" in result:
        table.missing("open, files that flood it with entries", result["error"])
        return
    for name, case in result.items():
        label = f"open, {case['label']}"
        opens, reads = case["open"], case["read"]
        died = [run for run in opens + [case["limited"]] if run["exit"] != 0]
        if died:
            table.missing(label, f"exit {died[0]['exit']}")
            continue
        seconds = [(run["open_wall_ms"] + run["order_wall_ms"]) / 1000 for run in opens]
        peak = [run["max_rss_kib"] / 1024 for run in opens]
        floor_s = statistics.median(run["open_wall_ms"] for run in reads) / 1000
        floor_mib = statistics.median(run["max_rss_kib"] for run in reads) / 1024
        limited = case["limited"]
        outcome = opens[0]["outcome"]
        met = (all(run["outcome"] == case["expected"] for run in opens)
               and limited["outcome"] == case["expected"]
               and max(seconds) <= FLOOD_GOAL_S and max(peak) <= FLOOD_GOAL_MIB)
        table.add(label,
                  f"{outcome}; {spread(seconds, 's', 2)}; peak {spread(peak, 'MiB', 0)}; "
                  f"{limited['outcome']} under the limit",
                  f"reading the files alone {floor_s:.2f} s, {floor_mib:.0f} MiB", "",
                  f"{case['expected']} in ≤ {FLOOD_GOAL_S} s and ≤ 1 GiB; "
                  f"{case['expected']}, no abort, under `ulimit -v 2000000`", met)


def main(argv):
    if len(argv) != 1:
        print(__doc__, file=sys.stderr)
        return 2
    folder = argv[0]
    table = Table()
    opening(table, load(folder, "opening.json"))
    first_open(table, load(folder, "first_open.json"), load(folder, "opening.json"))
    json_reading(table, load(folder, "json.json"))
    song_order(table, load(folder, "song_order.json"))
    frame(table, load(folder, "frame.json"))
    notices_frame(table, load(folder, "frame.json"))
    memory(table, load(folder, "memory.json"))
    writing(table, load(folder, "create.json"))
    creating(table, load(folder, "create_timed.json"))
    idle(table, load(folder, "idle.json"))
    first_frame(table, load(folder, "first_frame.json"))
    window(table, load(folder, "window.json"))
    entry_floods(table, load(folder, "entry_floods.json"))
    machine = load(folder, "machine.json")
    text = (f"Machine: {machine.get('cpu', '?')}, {machine.get('nproc', '?')} cores\n\n"
            + table.markdown() + "\n")
    with open(os.path.join(folder, "summary.md"), "w") as f:
        f.write(text)
    print(text, end="")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
