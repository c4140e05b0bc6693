#!/usr/bin/env bash
# Reordering by hand in the real window: a click opens a playlist's section, its first song
# is grabbed at the left end of its name and dragged below its last one, the order choice
# turns to "Custom", and "Create playlists" writes the playlist in the new order. While the
# song is held to the right of the list, a screenshot shows its name under the pointer and
# the insertion line across the list, whole, over the name too. The window then closes with
# status 0.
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
probe_section "$folder"
read -r _ _ second_right second_bottom < <(
  "$LAYOUT_PROBE" --open "$folder" --rect --row "$folder" 1) ||
  fail "the layout probe found no second row"
read -r body_left _ body_right _ < <(
  "$LAYOUT_PROBE" --open "$folder" --rect --section "$folder") ||
  fail "the layout probe found no open section"
read -r _ last_top _ last_bottom < <(
  "$LAYOUT_PROBE" --open "$folder" --rect --row "$folder" "$last_row") ||
  fail "the layout probe found no last row"
read -r create_x create_y < <("$LAYOUT_PROBE" --open "$folder" --move "$folder" 0 "$songs" \
  "##central_panel" "Create playlists") || fail "the layout probe found no button"
# Dropped on the lowest point of the last row, below its centre: after the last row.
drop_y=$last_bottom
[ $((2 * drop_y)) -gt $((last_top + last_bottom)) ] ||
  fail "the last row is too thin to aim below its centre"

start_and_open_section "$header_x" "$header_y" "$ARTIFACTS/window-section-open.png"

# The row is grabbed at the left end of its name. The press must land on it however late the
# program reads it, so the pointer first slides sideways along the name, far past the
# toolkit's drag threshold, before it leaves the row; each step gets a frame of its own.
first_x=$((first_left + 2))
first_y=$(((first_top + first_bottom) / 2))
half_w=$(((first_right - first_left + 1) / 2))
half_h=$(((first_bottom - first_top + 1) / 2))
[ $((first_right - first_left)) -gt 40 ] || fail "the first row's name is too short to slide along"
# Held between the second and third rows, to the right of every name, so that only the
# dragged name can be drawn around the pointer there.
hold_x=$((body_right - half_w - 40))
hold_y=$((second_bottom + 2))
[ $((hold_x - half_w)) -gt $((second_right + 8)) ] || fail "the names reach the holding place"
grab_row "$first_x" "$first_y"
from_x=$((first_x + 32))
steps=8
for step in $(seq "$steps"); do
  xdotool mousemove --window "$window" $((from_x + (hold_x - from_x) * step / steps)) \
    $((first_y + (hold_y - first_y) * step / steps))
  sleep 0.05
done
screenshot_settled "$window" "$ARTIFACTS/window-while-dragging.png" \
  "$ARTIFACTS/window-section-open.png"
python3 "$here/dragged_pixels.py" "$ARTIFACTS/window-while-dragging.png" "$hold_x" "$hold_y" \
  "$half_w" "$half_h" "$body_left" "$body_right" ||
  fail "the held song is not drawn under the pointer with the insertion line beside it"
for step in $(seq "$steps"); do
  xdotool mousemove --window "$window" "$hold_x" \
    $((hold_y + (drop_y - hold_y) * step / steps))
  sleep 0.05
done
sleep 0.1
xdotool mouseup 1
screenshot_settled "$window" "$ARTIFACTS/window-after-drag.png" "$ARTIFACTS/window-section-open.png"

click_at "$create_x" "$create_y"
wait_for 30 test -f "$drive/SYSTEM/PL.TXT" || fail "no PL.TXT was written"

# The playlist file is written before PL.TXT, so it is whole by now.
python3 "$here/moved_order.py" "$drive" "$folder" 0 "$songs" ||
  fail "$folder.temp is not in name order with the first song moved to the end"

close_velmora
echo "screenshots in $ARTIFACTS"
