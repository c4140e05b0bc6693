#!/usr/bin/env bash
# The keyboard alone. The first Tab shows the focus on the main panel's first control. The
# arrows lead into the plan list, Space opens its first section, and Down from that section's
# order box goes past its songs to the next section's header, which shows the focus frame.
# Tab then moves the focus to "About & licenses" and Space presses it, so the About window
# opens; its title bar, focused, is drawn in the active title colour.
source "$(dirname "$0")/common.sh"
here=$(cd "$(dirname "$0")" && pwd)

bash "$SAMPLE_DEVICE" "$work/H:\\" >/dev/null
cd "$work"

read -r left top _ bottom < <("$LAYOUT_PROBE" --about --rect "About" "#CLOSE") ||
  fail "the layout probe found no About window"
title=("$((left - 200))" "$((top + 3))" "$((left - 20))" "$((bottom - 3))")
read -r combo_left combo_top combo_right combo_bottom < <(
  "$LAYOUT_PROBE" --rect "##central_panel" "##headphones") ||
  fail "the layout probe found no headphones choice"

# The sections in the plan's order: the first is opened, the second gets the focus after it.
sections=("Café Lounge" "Morning Run")
read -r next_left next_top next_right next_bottom < <(
  "$LAYOUT_PROBE" --open "${sections[0]}" --rect --section "${sections[1]}") ||
  fail "the layout probe found no second section"
read -r _ first_y < <("$LAYOUT_PROBE" --section "${sections[0]}") ||
  fail "the layout probe found no first section"
[ "$first_y" -lt "$next_top" ] || fail "${sections[0]} is not above ${sections[1]}"

# The focus frame: the dark look's navigation highlight, two points wide around a control.
focus_share() {
  python3 "$here/colour_share.py" "$1" "$(($2 - 4))" "$(($3 - 4))" "$(($4 + 4))" "$(($5 + 4))" \
    66 150 250
}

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
screenshot_settled "$window" "$ARTIFACTS/keyboard-first-tab.png" "$work/before.png"
share=$(focus_share "$ARTIFACTS/keyboard-first-tab.png" "$combo_left" "$combo_top" \
  "$combo_right" "$combo_bottom")
echo "focus colour around the headphones choice after the first Tab: $share"
python3 -c "import sys; sys.exit(not $share > 0.03)" ||
  fail "the first Tab did not show the focus on the main panel's first control"

press Down
press space
press space
press Down
screenshot_settled "$window" "$work/order-box.png" "$ARTIFACTS/keyboard-first-tab.png"
press Down
screenshot_settled "$window" "$ARTIFACTS/keyboard-next-section.png" "$work/order-box.png"
share=$(focus_share "$ARTIFACTS/keyboard-next-section.png" "$next_left" "$next_top" \
  "$next_right" "$next_bottom")
echo "focus colour around ${sections[1]}'s header after Down from the order box: $share"
python3 -c "import sys; sys.exit(not $share > 0.03)" ||
  fail "Down from the order box did not show the focus on the next section"

press Tab
press space
screenshot_settled "$window" "$ARTIFACTS/keyboard-about.png" "$ARTIFACTS/keyboard-next-section.png"
share=$(python3 "$here/colour_share.py" "$ARTIFACTS/keyboard-about.png" "${title[@]}" 41 74 122)
echo "active title colour where the About window's title bar goes: $share"
python3 -c "import sys; sys.exit(not $share > 0.8)" || fail "Tab and Space did not open About"

close_velmora
echo "screenshots in $ARTIFACTS"
