#!/usr/bin/env bash
# Key taps whose press and release reach the window together, in one batch of events: the
# toolkit keeps only whether a key is down, so the window must show it the key pressed for
# one frame and released in the next. An Escape tap closes the open combo box popup, every
# time.
source "$(dirname "$0")/common.sh"
here=$(cd "$(dirname "$0")" && pwd)

probe_combo_box
# Where the popup's first entry goes: just below the box, inside its width; the open
# headphones' entry is marked in the selection colour.
band=("$((left + 6))" "$((bottom + 5))" "$((right - 6))" "$((bottom + 12))")
popup_shown() { python3 "$here/colour_share.py" "$1" "${band[@]}" 31 57 88; }
# popup_looks <open|closed> <screenshot>: takes a screenshot and says whether it shows the
# popup so.
popup_looks() {
  import -window "$window" "$2"
  local share
  share=$(popup_shown "$2")
  if [ "$1" = open ]; then
    python3 -c "import sys; sys.exit(not $share > 0.6)"
  else
    python3 -c "import sys; sys.exit(not $share < 0.05)"
  fi
}

mkdir -p "$ARTIFACTS"
start_xvfb
start_velmora
xdotool windowfocus --sync "$window"
xdotool mousemove --window "$window" "$(((left + right) / 2))" "$(((top + bottom) / 2))"
screenshot_settled "$window" "$work/start.png"

for round in 1 2 3; do
  xdotool click 1
  wait_for 60 popup_looks open "$work/open-$round.png" ||
    fail "round $round: the click did not open the popup"
  # Press and release with no time between them.
  xdotool key --delay 0 Escape
  wait_for 60 popup_looks closed "$ARTIFACTS/key-tap-$round.png" ||
    fail "round $round: the Escape tap did not close the popup"
done

close_velmora
echo "screenshots in $ARTIFACTS"
