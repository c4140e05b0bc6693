#!/usr/bin/env bash
# A frame that would draw what the screen shows already is not drawn again, and a frame that
# draws something new is always shown. The program's own loop reports each wake-up (frames
# laid out, frames drawn and swapped): a pointer move over an empty spot draws nothing; a
# move onto a button draws its hover look, which the screen then shows, and a move off it
# draws the window as it was; a window uncovered again, whose pixels the X server dropped,
# is drawn again though nothing in it changed.
source "$(dirname "$0")/common.sh"

bash "$SAMPLE_DEVICE" "$work/H:\\" >/dev/null
cd "$work"

read -r left top right bottom < <("$LAYOUT_PROBE" --rect "##central_panel" "Refresh") ||
  fail "the layout probe found no Refresh button"
button=("$(((left + right) / 2))" "$(((top + bottom) / 2))")
# The central panel's bare background, far below the sample's few widgets.
empty=(320 500)

start_xvfb
ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" "$WAKE_LOG" >"$work/wakes.jsonl" 2>"$work/stderr.log" &
program_pid=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --classname '^velmora$' | head -n 1) ||
  fail "no window appeared"

wakes() { wc -l <"$work/wakes.jsonl"; }
more_wakes_than() { [ "$(wakes)" -gt "$1" ]; }
# Waits until the loop has reported no wake-up for a second.
quiet() {
  local count since
  count=$(wakes)
  since=$SECONDS
  local deadline=$((SECONDS + 60))
  while [ $((SECONDS - since)) -lt 1 ]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "the window never went quiet"
    sleep 0.1
    if [ "$(wakes)" != "$count" ]; then
      count=$(wakes)
      since=$SECONDS
    fi
  done
}
# step <name> <command...>: runs the command, waits for its wake-ups to end and prints the
# frames they laid out and the frames they drew: "<laid out> <drawn>".
step() {
  local name=$1 before
  shift
  quiet
  before=$(wakes)
  "$@"
  wait_for 30 more_wakes_than "$before" || fail "$name woke no frame"
  quiet
  tail -n "+$((before + 1))" "$work/wakes.jsonl" |
    python3 -c 'import json, sys
w = [json.loads(l) for l in sys.stdin if l.strip()]
print(sum(x["frames"] for x in w), sum(x["shown"] for x in w))'
}

xdotool mousemove --window "$window" "${empty[@]}"
quiet
screenshot_settled "$window" "$work/before.png"

for i in 1 2 3 4; do
  read -r laid drawn < <(step "move $i" xdotool mousemove --window "$window" \
    "$((empty[0] + i % 2))" "${empty[1]}")
  echo "move over the empty spot: $laid frames laid out, $drawn drawn"
  [ "$laid" -ge 1 ] || fail "the move ran no frame"
  [ "$drawn" -eq 0 ] || fail "a move that changes nothing drew $drawn frames"
done
screenshot_settled "$window" "$work/still.png"
cmp -s "$work/before.png" "$work/still.png" || fail "the screen changed without a new frame"

read -r laid drawn < <(step "hover" xdotool mousemove --window "$window" "${button[@]}")
echo "move onto the button: $laid frames laid out, $drawn drawn"
[ "$drawn" -eq 1 ] || fail "the hover look took $drawn drawn frames, not one"
screenshot_settled "$window" "$ARTIFACTS/repeated-frame-hover.png" "$work/before.png"

read -r laid drawn < <(step "leave" xdotool mousemove --window "$window" "${empty[@]}")
echo "move off the button: $laid frames laid out, $drawn drawn"
[ "$drawn" -eq 1 ] || fail "leaving the button took $drawn drawn frames, not one"
screenshot_settled "$window" "$work/left.png" "$ARTIFACTS/repeated-frame-hover.png"
cmp -s "$work/before.png" "$work/left.png" || fail "the screen did not go back to its look"

# Another window over it, then gone again: the X server asks the window to draw the part
# that was covered, though nothing in it changed.
xmessage -geometry 700x800+0+0 "cover" &
cover_pid=$!
covered() { xdotool search --onlyvisible --class '^Xmessage$' >/dev/null; }
wait_for 30 covered || fail "the covering window did not appear"
read -r laid drawn < <(step "uncover" kill "$cover_pid")
wait "$cover_pid" 2>/dev/null || true
echo "window uncovered: $laid frames laid out, $drawn drawn"
[ "$drawn" -ge 1 ] || fail "the uncovered window was not drawn"
screenshot_settled "$window" "$ARTIFACTS/repeated-frame-uncovered.png"
cmp -s "$work/before.png" "$ARTIFACTS/repeated-frame-uncovered.png" ||
  fail "the uncovered window does not show its look"

close_velmora
echo "screenshots in $ARTIFACTS"
