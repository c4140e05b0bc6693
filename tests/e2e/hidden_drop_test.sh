#!/usr/bin/env bash
# A long playlist in the real window: its rows go on below the visible part of the list. Its
# first song is grabbed at the left end of its name and carried down along the window's left
# edge, where a screenshot shows the whole name inside the window; it is released in the gap
# above "Create playlists", then grabbed again and released on the button, then once more and
# released below it, where no insertion line can be seen. None of these drops moves the song:
# "Create playlists" then writes the playlist in name order. The window closes with status 0.
source "$(dirname "$0")/common.sh"
here=$(cd "$(dirname "$0")" && pwd)

folder="Long List"
songs=60
drive="$work/H:\\"
bash "$SAMPLE_DEVICE" "$drive" >/dev/null
mkdir "$drive/MUSIC/$folder"
for i in $(seq -w 1 "$songs"); do
  printf 'ID3 stand-in for song %s\n' "$i" >"$drive/MUSIC/$folder/Song $i.mp3"
done
# The index pairs its items with the songs by position; only their number has to match.
total=$(find "$drive/MUSIC" -type f | wc -l)
{
  printf '{"musicNum":"%x","musicList":[' "$total"
  for i in $(seq 1 "$total"); do
    [ "$i" -gt 1 ] && printf ','
    printf '{"index":"%04x","key":"sample-%d"}' "$i" "$i"
  done
  printf ']}'
} >"$drive/SYSTEM/allsong.lst"
cd "$work"

probe_section "$folder"
read -r _ third_top _ third_bottom < <("$LAYOUT_PROBE" --open "$folder" --rect --row "$folder" 2) ||
  fail "the layout probe found no third row"
read -r create_left create_top create_right create_bottom < <(
  "$LAYOUT_PROBE" --open "$folder" --rect "##central_panel" "Create playlists") ||
  fail "the layout probe found no button"
if "$LAYOUT_PROBE" --open "$folder" --row "$folder" $((songs - 1)) >/dev/null 2>&1; then
  fail "the last row is in view; the list is not long enough"
fi

start_and_open_section "$header_x" "$header_y" "$ARTIFACTS/hidden-drop-open.png"

first_x=$((first_left + 2))
first_y=$(((first_top + first_bottom) / 2))
# grab_and_carry <x> <y>...: presses on the first row's left end, slides along it far past
# the toolkit's drag threshold, then carries it through the given points, a frame each.
grab_and_carry() {
  grab_row "$first_x" "$first_y"
  while [ $# -ge 2 ]; do
    xdotool mousemove --window "$window" "$1" "$2"
    sleep 0.05
    shift 2
  done
}

# Held at the left end of the name, in the spacing below the third row: the name's centre
# would be left of the window's edge.
left_y=$((third_bottom + 2))
grab_and_carry "$first_x" $((first_y + 8)) "$first_x" "$left_y"
screenshot_settled "$window" "$ARTIFACTS/hidden-drop-at-left-edge.png" \
  "$ARTIFACTS/hidden-drop-open.png"
python3 "$here/label_at.py" "$ARTIFACTS/hidden-drop-open.png" "$first_left" "$first_top" \
  "$first_right" "$first_bottom" "$ARTIFACTS/hidden-drop-at-left-edge.png" 2 "$left_y" ||
  fail "the name held at the window's left edge is not drawn whole inside the window"

# On to the gap between the list and "Create playlists", and released there.
gap_y=$((create_top - 6))
for step in 1 2 3 4 5 6 7 8; do
  xdotool mousemove --window "$window" "$first_x" $((left_y + (gap_y - left_y) * step / 8))
  sleep 0.05
done
screenshot_settled "$window" "$ARTIFACTS/hidden-drop-above-create.png" \
  "$ARTIFACTS/hidden-drop-at-left-edge.png"
share=$(python3 "$here/colour_share.py" "$ARTIFACTS/hidden-drop-above-create.png" 0 0 639 \
  "$create_bottom" 192 222 255 6)
python3 -c "import sys; sys.exit(not $share == 0)" ||
  fail "an insertion line shows while the song is held above the button"
xdotool mouseup 1
screenshot_settled "$window" "$work/after-first.png" "$ARTIFACTS/hidden-drop-above-create.png"

# Released on the button itself, then below it, over the backups.
create_x=$(((create_left + create_right) / 2))
create_y=$(((create_top + create_bottom) / 2))
for target in "$create_y" $((create_bottom + 30)); do
  grab_and_carry "$create_x" $((first_y + 40)) "$create_x" $((first_y + 120)) \
    "$create_x" $(((first_y + target) / 2)) "$create_x" "$target"
  sleep 0.2
  xdotool mouseup 1
  sleep 0.3
done
screenshot_settled "$window" "$ARTIFACTS/hidden-drop-after.png" "$ARTIFACTS/hidden-drop-above-create.png"

click_at "$create_x" "$create_y"
wait_for 30 test -f "$drive/SYSTEM/PL.TXT" || fail "no PL.TXT was written"
python3 "$here/moved_order.py" "$drive" "$folder" ||
  fail "a drop where no insertion line showed moved a song of $folder"

close_velmora
echo "screenshots in $ARTIFACTS"
