#!/usr/bin/env bash
# Reordering by hand in the real window: a click opens a playlist's section, its first song
# is dragged below its last one, the order choice turns to "Custom", and "Create playlists"
# writes the playlist in the new order. The window then closes with status 0.
source "$(dirname "$0")/common.sh"
here=$(cd "$(dirname "$0")" && pwd)

folder="Morning Run"
drive="$work/H:\\"
bash "$SAMPLE_DEVICE" "$drive" >/dev/null
songs=$(find "$drive/MUSIC/$folder" -mindepth 1 -maxdepth 1 ! -type d | wc -l)
[ "$songs" -ge 2 ] || fail "the sample's $folder has $songs songs; the drag needs two"
last_row=$((songs - 1))
cd "$work"

# Every position comes from the headless layout of the state the window is in at that step.
read -r header_x header_y < <("$LAYOUT_PROBE" --section "$folder") ||
  fail "the layout probe found no section for $folder"
read -r first_x first_y < <("$LAYOUT_PROBE" --open "$folder" --row "$folder" 0) ||
  fail "the layout probe found no first row"
read -r _ last_top _ last_bottom < <(
  "$LAYOUT_PROBE" --open "$folder" --rect --row "$folder" "$last_row") ||
  fail "the layout probe found no last row"
read -r create_x create_y < <("$LAYOUT_PROBE" --open "$folder" --move "$folder" 0 "$songs" \
  "##central_panel" "Create playlists") || fail "the layout probe found no button"
# Dropped on the lowest point of the last row, below its centre: after the last row.
drop_y=$last_bottom
[ $((2 * drop_y)) -gt $((last_top + last_bottom)) ] ||
  fail "the last row is too thin to aim below its centre"

start_xvfb
start_velmora
screenshot_settled "$window" "$work/start.png"

xdotool mousemove --window "$window" "$header_x" "$header_y"
sleep 0.1
xdotool click 1
screenshot_settled "$window" "$ARTIFACTS/window-section-open.png" "$work/start.png"

# The press must land on the first row however late the program reads it, so the pointer
# first slides sideways along that row, far past the toolkit's drag threshold, before it
# leaves the row; each step gets a frame of its own.
xdotool mousemove --window "$window" "$first_x" "$first_y"
sleep 0.1
xdotool mousedown 1
sleep 0.1
for dx in 4 8 12 16 20 24 28 32; do
  xdotool mousemove --window "$window" $((first_x + dx)) "$first_y"
  sleep 0.05
done
steps=8
for step in $(seq "$steps"); do
  xdotool mousemove --window "$window" $((first_x + 32)) \
    $((first_y + (drop_y - first_y) * step / steps))
  sleep 0.05
done
sleep 0.1
xdotool mouseup 1
screenshot_settled "$window" "$ARTIFACTS/window-after-drag.png" "$ARTIFACTS/window-section-open.png"

xdotool mousemove --window "$window" "$create_x" "$create_y"
sleep 0.1
xdotool click 1
wait_for 30 test -f "$drive/SYSTEM/PL.TXT" || fail "no PL.TXT was written"

# The playlist file is written before PL.TXT, so it is whole by now.
python3 "$here/moved_order.py" "$drive" "$folder" 0 "$songs" ||
  fail "$folder.temp is not in name order with the first song moved to the end"

close_velmora
echo "screenshots in $ARTIFACTS"
