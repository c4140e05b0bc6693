#!/usr/bin/env bash
# Builds and runs every benchmark and prints the figures against their goals:
#   scripts/bench.sh [build dir, default build-bench]
# Generated devices are kept in $VELMORA_BENCH_CACHE (default <temp>/velmora-bench) and
# reused; results go to <build dir>/bench-results. REPETITIONS (default 5) sets how often each
# Google Benchmark figure is repeated; its median is reported, ratios with their spread over the
# repetitions. FIRST_OPEN_RUNS (default 15) sets how many fresh processes time the first open;
# FIRST_FRAME_RUNS (default 7) how often the real window is started for its first frame and
# memory; FLOOD_RUNS (default 5) how often each file that floods the open is opened;
# CREATE_REPETITIONS (default 3) how often each timed Create, of many flushed files, is repeated.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

build=${1:-build-bench}
repetitions=${REPETITIONS:-5}
export VELMORA_BENCH_CACHE=${VELMORA_BENCH_CACHE:-${TMPDIR:-/tmp}/velmora-bench}
results=$build/bench-results
mkdir -p "$VELMORA_BENCH_CACHE"

echo "== build"
bash scripts/build.sh "$build" -DVELMORA_BENCHMARKS=ON
cmake --build "$build" --target opening_bench json_bench song_order_bench frame_bench \
  create_bench open_memory create_once first_open first_frame window_wakes open_hostile velmora
rm -rf "$results"
mkdir -p "$results"

# device <songs> [big folder | ascii | long | folders-of-5]: the cached device's path, generated
# on first use the same way the benchmark programs do it ("long": song and album folder names of
# about 240 bytes; "folders-of-5": 5 songs to a folder, each folder a playlist of its own).
device() {
  local name=songs-$1
  local extra=()
  if [ "${2:-}" = ascii ]; then
    name+=-ascii
    extra=(--ascii)
  elif [ "${2:-}" = long ]; then
    name+=-long
    extra=(--long-names)
  elif [ "${2:-}" = folders-of-5 ]; then
    name+=-folders-of-5
    extra=(--folder-songs 5)
  elif [ $# -gt 1 ]; then
    name+=-big-$2
    extra=(--big-folder "$2")
  fi
  name+=-seed-1
  local dir=$VELMORA_BENCH_CACHE/$name
  if [ ! -d "$dir" ]; then
    local partial=$dir.partial-$$
    rm -rf "$partial"
    python3 scripts/make_device.py "$partial" "$1" --seed 1 "${extra[@]}" >&2
    mv -T "$partial" "$dir"
  fi
  echo "$dir"
}

echo "== devices"
for songs in 1000 10000 50000; do device $songs >/dev/null; done
device 50000 5000 >/dev/null
device 10000 ascii >/dev/null
device 10000 long >/dev/null
device 100000 folders-of-5 >/dev/null

python3 - "$results/machine.json" <<'EOF'
import json, os, sys
cpu = next((l.split(":", 1)[1].strip() for l in open("/proc/cpuinfo") if l.startswith("model name")), "?")
json.dump({"nproc": os.cpu_count(), "cpu": cpu}, open(sys.argv[1], "w"))
EOF

# A failed measurement is recorded as an error and the others still run.
fail() { printf '{"error": "%s"}\n' "$2" >"$results/$1"; }

gbench() {
  local program=$1 out=$2
  echo "== $program"
  "$build/bench/$program" --benchmark_repetitions="${3:-$repetitions}" \
    --benchmark_display_aggregates_only=true --benchmark_enable_random_interleaving=true \
    --benchmark_out="$results/$out" \
    --benchmark_out_format=json || fail "$out" "$program failed"
}
gbench opening_bench opening.json
gbench json_bench json.json
gbench song_order_bench song_order.json
gbench frame_bench frame.json
gbench create_bench create_timed.json "${CREATE_REPETITIONS:-3}"

echo "== first open in a fresh process"
python3 bench/first_open.py "$build/bench/first_open" "${FIRST_OPEN_RUNS:-15}" \
  "$(device 10000)" "$(device 50000)" "$(device 10000 long)" >"$results/first_open.json" ||
  fail first_open.json "first_open failed"

echo "== peak memory"
if baseline=$("$build/bench/open_memory") && opened=$("$build/bench/open_memory" "$(device 50000)"); then
  python3 - "$baseline" "$opened" "$results/memory.json" <<'EOF'
import json, sys
base, opened = json.loads(sys.argv[1]), json.loads(sys.argv[2])
json.dump({"baseline_kib": base["max_rss_kib"], "open_kib": opened["max_rss_kib"],
           "songs": opened["songs"]}, open(sys.argv[3], "w"))
EOF
else
  fail memory.json "open_memory failed"
fi

echo "== system calls of Create playlists"
work=$(mktemp -d)
python3 scripts/make_device.py "$work/dev" 2000 --seed 3 >/dev/null
system_files=$(find "$work/dev/SYSTEM" -maxdepth 1 -type f | wc -l)
if strace -f -qq -y -s 0 -o "$work/strace.log" \
    -e trace=open,openat,creat,write,pwrite64,writev,fsync,fdatasync,close,rename,renameat,renameat2,unlink,unlinkat \
    "$build/bench/create_once" "$work/dev" >"$work/create.json"; then
  playlists=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["playlists"])' "$work/create.json")
  python3 bench/check_create_syscalls.py "$work/strace.log" $((system_files + playlists + 1)) \
    >"$work/check.json" || true
  python3 - "$work/check.json" "$playlists" "$results/create.json" <<'EOF'
import json, sys
report = json.load(open(sys.argv[1]))
report["playlists"] = int(sys.argv[2])
json.dump(report, open(sys.argv[3], "w"))
EOF
else
  fail create.json "create_once failed"
fi
rm -rf "$work"

echo "== idle window"
python3 bench/idle_cpu.py "$build/src/main/velmora" "$(device 10000)" 10 >"$results/idle.json" ||
  if ! grep -q error "$results/idle.json"; then fail idle.json "idle measurement failed"; fi

echo "== first frame and memory of the window"
python3 bench/first_frame.py "$build/bench/first_frame" "$build/src/main/velmora" \
  "${FIRST_FRAME_RUNS:-7}" ascii="$(device 10000 ascii)" cjk="$(device 10000)" \
  >"$results/first_frame.json" ||
  if ! grep -q error "$results/first_frame.json"; then fail first_frame.json "first frame measurement failed"; fi

echo "== window frames"
python3 bench/window_frames.py "$build/bench/window_wakes" "$(device 10000)" >"$results/window.json" ||
  if ! grep -q error "$results/window.json"; then fail window.json "window frames failed"; fi

echo "== files that flood the open with entries"
python3 bench/entry_floods.py "$build/bench/open_hostile" "${FLOOD_RUNS:-5}" \
  >"$results/entry_floods.json" || fail entry_floods.json "entry floods failed"

echo "== figures"
python3 bench/summarize.py "$results"
