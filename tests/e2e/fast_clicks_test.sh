#!/usr/bin/env bash
# Two clicks a millisecond apart on "About & licenses": the window takes the first press in
# one frame and the rest (its release, the second press and release) in one batch of events,
# which the toolkit's backend turns into a button held for one more frame. No event is left
# to wake the window after that, so it must draw on by itself until it has seen the button
# let go; only then is the click reported and the About window opened.
source "$(dirname "$0")/common.sh"
here=$(cd "$(dirname "$0")" && pwd)

bash "$SAMPLE_DEVICE" "$work/H:\\" >/dev/null
cd "$work"

read -r x y < <("$LAYOUT_PROBE" "##footer_panel" "About & licenses") ||
  fail "the layout probe found no About button"
read -r left top _ bottom < <("$LAYOUT_PROBE" --about --rect "About" "#CLOSE") ||
  fail "the layout probe found no About window"
# Below About's title bar (which the second press may leave unfocused): its heading and text.
body=("$((left - 300))" "$((bottom + 8))" "$((left - 20))" "$((bottom + 80))")

start_xvfb
start_velmora
xdotool mousemove --window "$window" "$x" "$y"
screenshot_settled "$window" "$work/before.png"

xdotool click --repeat 2 --delay 1 1
screenshot_settled "$window" "$ARTIFACTS/fast-clicks.png" "$work/before.png"
share=$(python3 "$here/colour_share.py" --changed "$work/before.png" "$ARTIFACTS/fast-clicks.png" \
  "${body[@]}")
echo "changed where the About window's body goes: $share"
python3 -c "import sys; sys.exit(not $share > 0.05)" || fail "the clicks did not open About"

close_velmora
echo "screenshots in $ARTIFACTS"
