#!/usr/bin/env bash
# The About window stays inside the main window: opened at the usual size, then the main
# window is made smaller than it; its close button is then inside and a click on it closes
# the window.
source "$(dirname "$0")/common.sh"
here=$(cd "$(dirname "$0")" && pwd)

bash "$SAMPLE_DEVICE" "$work/H:\\" >/dev/null
cd "$work"

width=320
height=300
read -r about_x about_y < <("$LAYOUT_PROBE" "##footer_panel" "About & licenses") ||
  fail "the layout probe found no About button"
read -r left top right bottom < <(
  "$LAYOUT_PROBE" --about --resize "$width" "$height" --rect "About" "#CLOSE") ||
  fail "the layout probe found no close button"
[ "$right" -lt "$width" ] && [ "$bottom" -lt "$height" ] ||
  fail "the layout puts the close button outside: $left $top $right $bottom"
title=("$((left - 150))" "$((top + 3))" "$((left - 20))" "$((bottom - 3))")

start_xvfb
start_velmora
screenshot_settled "$window" "$work/start.png"
# Each click only once the window shows the pointer over its target.
xdotool mousemove --window "$window" "$about_x" "$about_y"
screenshot_settled "$window" "$work/over-about.png" "$work/start.png"
xdotool click 1
screenshot_settled "$window" "$work/about.png" "$work/over-about.png"

xdotool windowsize --sync "$window" "$width" "$height"
wait_for 10 bash -c "xdotool getwindowgeometry '$window' | grep -q 'Geometry: ${width}x$height'" ||
  fail "the window was not resized"
# Away from the About window, so no hover colours show.
xdotool mousemove --window "$window" 0 "$((height - 1))"
screenshot_settled "$window" "$ARTIFACTS/about-small-window.png" "$work/about.png"
share=$(python3 "$here/colour_share.py" "$ARTIFACTS/about-small-window.png" "${title[@]}" 41 74 122)
echo "active title colour next to the close button: $share"
python3 -c "import sys; sys.exit(not $share > 0.8)" || fail "the About window's title bar is not there"

xdotool mousemove --window "$window" "$(((left + right) / 2))" "$(((top + bottom) / 2))"
screenshot_settled "$window" "$work/over-close.png" "$ARTIFACTS/about-small-window.png"
xdotool click 1
screenshot_settled "$window" "$ARTIFACTS/about-closed.png" "$work/over-close.png"
share=$(python3 "$here/colour_share.py" "$ARTIFACTS/about-closed.png" "${title[@]}" 41 74 122)
python3 -c "import sys; sys.exit(not $share < 0.05)" || fail "the close button did not close About"

close_velmora
echo "screenshots in $ARTIFACTS"
