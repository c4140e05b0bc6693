#!/usr/bin/env bash
# The real program in a real window: it finds headphones in its working folder, shows them,
# writes the playlists when "Create playlists" is clicked, and exits with status 0 when the
# window is closed.
source "$(dirname "$0")/common.sh"

drive="$work/H:\\"
bash "$SAMPLE_DEVICE" "$drive" >/dev/null
cd "$work"

# Where the button is, from the same layout computed without a window.
read -r x y < <("$LAYOUT_PROBE" "##central_panel" "Create playlists") ||
  fail "the layout probe found no button"

start_xvfb
start_velmora

# (Whole outputs are captured first: with pipefail an early-exiting grep would fail the pipe.)
[ "$(xdotool getwindowname "$window")" = "Velmora 0.2.0" ] || fail "wrong title"
geometry=$(xdotool getwindowgeometry "$window")
[[ $geometry == *"Geometry: 640x720"* ]] || fail "wrong size: $geometry"
class=$(xprop -id "$window" WM_CLASS)
[[ $class == *'"velmora", "velmora"'* ]] || fail "wrong WM_CLASS: $class"
icon=$(xprop -id "$window" -len 16 -f _NET_WM_ICON 32c _NET_WM_ICON)
[[ $icon == *"= 256, 256"* ]] || fail "no 256 x 256 icon: $icon"

screenshot_settled "$window" "$ARTIFACTS/window.png"
# GTK is loaded only when the folder picker first opens.
! grep -q 'libgtk-3' "/proc/$program_pid/maps" || fail "GTK was loaded without the picker"

xdotool mousemove --window "$window" "$x" "$y"
sleep 0.2
xdotool click 1
wait_for 30 test -f "$drive/SYSTEM/PL.TXT" || fail "no PL.TXT was written"

# One playlist file per folder that directly holds songs, each named in PL.TXT.
folders=$(cd "$drive/MUSIC" && find . -type f -printf '%h\n' | xargs -d '\n' -n 1 basename | sort -u)
while IFS= read -r folder; do
  [ -f "$drive/SYSTEM/$folder.temp" ] || fail "no playlist file for $folder"
  grep -qF "\"playListName\":\"$folder.lst\"" "$drive/SYSTEM/PL.TXT" ||
    fail "PL.TXT does not name $folder"
done <<<"$folders"
[ "$(find "$drive/PLAYLIST_BACKUPS" -mindepth 1 -maxdepth 1 -type d | wc -l)" -eq 1 ] ||
  fail "not exactly one backup"
[ "$(cat "$drive/SYSTEM/allsong.lst")" = "$(cat "$drive/PLAYLIST_BACKUPS"/*/allsong.lst)" ] ||
  fail "the backup does not hold the index"

screenshot_settled "$window" "$ARTIFACTS/window-after-create.png"

close_velmora
echo "screenshots in $ARTIFACTS"
