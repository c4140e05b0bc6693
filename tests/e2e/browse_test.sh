#!/usr/bin/env bash
# "Browse…" from the keyboard: the folder picker opens, Ctrl+L, the path of a headphones
# folder and Enter pick it, and the window opens it ("Create playlists" then writes PL.TXT
# there); it opens again and Escape cancels it. The picker leaves nothing behind:
# no list of recently used files appears in the private home and data folders of the run.
source "$(dirname "$0")/common.sh"

home="$work/home"
data="$work/data"
mkdir -p "$home" "$data" "$work/start"
export HOME="$home" XDG_DATA_HOME="$data"

# Headphones that the start-up scan does not find: they are reached only through the picker.
device="$work/picked/Aqua"
mkdir -p "$work/picked"
bash "$SAMPLE_DEVICE" "$device" >/dev/null

# Where "Browse…" is with nothing open, and where "Create playlists" is once headphones are
# open, from the same layout computed without a window.
cd "$work/start"
read -r browse_x browse_y < <("$LAYOUT_PROBE" "##central_panel" "Browse…") ||
  fail "the layout probe found no Browse button"
mkdir "$work/probe"
ln -s "$device" "$work/probe/H:\\"
read -r create_x create_y < <(cd "$work/probe" && "$LAYOUT_PROBE" "##central_panel" "Create playlists") ||
  fail "the layout probe found no Create button"

start_xvfb
start_velmora
screenshot_settled "$window" "$work/before.png"

xdotool mousemove --window "$window" "$browse_x" "$browse_y"
sleep 0.2
xdotool click 1

other_window() {
  dialog=$(xdotool search --onlyvisible --classname '^velmora$' | grep -vx "$window" | head -n 1)
  [ -n "$dialog" ]
}
wait_for 60 other_window || fail "the folder picker did not open"
xdotool windowfocus --sync "$dialog"
screenshot_settled "$dialog" "$ARTIFACTS/browse-dialog.png"

xdotool key --clearmodifiers ctrl+l
sleep 0.5
xdotool type --delay 20 "$device/"
sleep 0.5
screenshot_settled "$dialog" "$ARTIFACTS/browse-typed.png"
xdotool key Return

dialog_gone() { ! xdotool search --onlyvisible --classname '^velmora$' | grep -qx "$dialog"; }
wait_for 30 dialog_gone || fail "Enter on a typed path did not close the folder picker"
screenshot_settled "$window" "$ARTIFACTS/browse-opened.png" "$work/before.png"

xdotool mousemove --window "$window" "$create_x" "$create_y"
sleep 0.2
xdotool click 1
wait_for 30 test -f "$device/SYSTEM/PL.TXT" || fail "the picked headphones were not opened"

# GTK writes its record of a pick when it next runs, so the picker is opened once more and
# cancelled.
xdotool mousemove --window "$window" "$browse_x" "$browse_y"
sleep 0.2
xdotool click 1
wait_for 60 other_window || fail "the folder picker did not open again"
xdotool windowfocus --sync "$dialog"
screenshot_settled "$dialog" "$work/dialog-again.png"
xdotool key Escape
wait_for 30 dialog_gone || fail "Escape did not close the folder picker"
screenshot_settled "$window" "$ARTIFACTS/browse-cancelled.png"

close_velmora
kept=$(find "$home" "$data" -name 'recently-used.xbel*')
[ -z "$kept" ] || fail "the folder picker kept a record: $kept"
echo "files left in the private home and data folders:"
find "$home" "$data" -mindepth 1
echo "screenshots in $ARTIFACTS"
