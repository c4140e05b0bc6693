#!/usr/bin/env bash
# Writes a small sample headphones folder for trying Velmora without real headphones:
#   bash scripts/make_sample_device.sh <folder>
# The folder gets MUSIC (a few music folders with tiny stand-in song files, one folder name
# in Japanese, one nested folder) and a SYSTEM/allsong.lst that matches it. An existing
# folder is refused, so nothing is ever overwritten.
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 <folder>" >&2
  exit 2
fi
root=$1
if [ -e "$root" ]; then
  echo "$root already exists; give a new folder" >&2
  exit 1
fi

songs=(
  "Morning Run/01 Sunrise.mp3"
  "Morning Run/02 First Mile.mp3"
  "Morning Run/10 Finish Line.mp3"
  "Café Lounge/Espresso.mp3"
  "Café Lounge/Latte Art.mp3"
  "Workout/Warm Up.mp3"
  "Workout/Intervals.mp3"
  "Workout/Cool Down.mp3"
  "夜の曲/星空.mp3"
  "夜の曲/月の光.mp3"
  "Albums/Summer/Track 1.mp3"
  "Albums/Summer/Track 2.mp3"
)

mkdir -p "$root/MUSIC" "$root/SYSTEM"
for song in "${songs[@]}"; do
  mkdir -p "$root/MUSIC/$(dirname "$song")"
  printf 'ID3 stand-in for %s\n' "$song" >"$root/MUSIC/$song"
done

# The index pairs its items with the songs by position; only their number has to match.
{
  printf '{"musicNum":"%x","musicList":[' "${#songs[@]}"
  for i in "${!songs[@]}"; do
    [ "$i" -gt 0 ] && printf ','
    printf '{"index":"%04x","key":"sample-%d"}' "$((i + 1))" "$((i + 1))"
  done
  printf ']}'
} >"$root/SYSTEM/allsong.lst"

echo "wrote a sample headphones folder with ${#songs[@]} songs to $root"
