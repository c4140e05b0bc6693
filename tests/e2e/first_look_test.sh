#!/usr/bin/env bash
# The window is mapped only with something drawn in it: a picture taken the moment it is
# mapped, with headphones to show and without, has no black pixel.
source "$(dirname "$0")/common.sh"

start_xvfb
mkdir "$work/empty" "$work/device"
bash "$SAMPLE_DEVICE" "$work/device/H:\\" >/dev/null
for folder in empty device; do
  cd "$work/$folder"
  ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" timeout 90 "$FIRST_LOOK" "$VELMORA" \
    >"$work/look-$folder.txt" 2>"$work/look-$folder.log" || fail "no first look ($folder)"
  read -r black _ <"$work/look-$folder.txt"
  [ "$black" -eq 0 ] || fail "the window was shown black ($folder): $(cat "$work/look-$folder.txt")"
done
