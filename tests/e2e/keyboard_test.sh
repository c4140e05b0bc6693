#!/usr/bin/env bash
# The keyboard alone: Tab moves the focus to "About & licenses" and Space presses it, so the
# About window opens; its title bar, focused, is drawn in the active title colour.
source "$(dirname "$0")/common.sh"
here=$(cd "$(dirname "$0")" && pwd)

bash "$SAMPLE_DEVICE" "$work/H:\\" >/dev/null
cd "$work"

read -r left top _ bottom < <("$LAYOUT_PROBE" --about --rect "About" "#CLOSE") ||
  fail "the layout probe found no About window"
title=("$((left - 200))" "$((top + 3))" "$((left - 20))" "$((bottom - 3))")

# A key held long enough for the window to draw a frame with it down.
press() {
  xdotool keydown "$1"
  sleep 0.15
  xdotool keyup "$1"
  sleep 0.15
}

start_xvfb
start_velmora
xdotool windowfocus --sync "$window"
screenshot_settled "$window" "$work/before.png"
share=$(python3 "$here/colour_share.py" "$work/before.png" "${title[@]}" 41 74 122)
python3 -c "import sys; sys.exit(not $share < 0.05)" || fail "a title bar was there already"

press Tab
press space
screenshot_settled "$window" "$ARTIFACTS/keyboard-about.png" "$work/before.png"
share=$(python3 "$here/colour_share.py" "$ARTIFACTS/keyboard-about.png" "${title[@]}" 41 74 122)
echo "active title colour where the About window's title bar goes: $share"
python3 -c "import sys; sys.exit(not $share > 0.8)" || fail "Tab and Space did not open About"

close_velmora
echo "screenshots in $ARTIFACTS"
