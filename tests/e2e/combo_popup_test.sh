#!/usr/bin/env bash
# A click on the headphones combo box with the pointer kept still after it: the window must
# draw the popup with its entry before it goes back to waiting, though the toolkit hides a
# new popup in the frame that opens it. The open headphones' entry is marked, so a band of
# the selection colour stands under the box.
source "$(dirname "$0")/common.sh"
here=$(cd "$(dirname "$0")" && pwd)

probe_combo_box
x=$(((left + right) / 2))
y=$(((top + bottom) / 2))
# Where the popup's first entry goes: just below the box, inside its width.
band=("$((left + 6))" "$((bottom + 5))" "$((right - 6))" "$((bottom + 12))")

start_xvfb
start_velmora
xdotool mousemove --window "$window" "$x" "$y"
screenshot_settled "$window" "$work/before.png"
selected=$(python3 "$here/colour_share.py" "$work/before.png" "${band[@]}" 31 57 88)

xdotool click 1
screenshot_settled "$window" "$ARTIFACTS/combo-popup.png" "$work/before.png"
shown=$(python3 "$here/colour_share.py" "$ARTIFACTS/combo-popup.png" "${band[@]}" 31 57 88)
echo "selection colour under the box: $selected before the click, $shown after"
python3 -c "import sys; sys.exit(not ($selected < 0.05 and $shown > 0.6))" ||
  fail "no marked entry under the combo box after the click"

close_velmora
echo "screenshots in $ARTIFACTS"
