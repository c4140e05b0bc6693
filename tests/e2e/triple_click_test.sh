#!/usr/bin/env bash
# A triple click on a backup's "Restore": the first click restores it and makes a safety
# backup, which tops the list and moves every row down; neither of the two presses after it
# may restore whatever row moved under the pointer. Exactly one safety backup is made, and
# the headphones hold the playlists of the backup that was under the first click.
source "$(dirname "$0")/common.sh"

drive="$work/H:\\"
bash "$SAMPLE_DEVICE" "$drive" >/dev/null
for backup in 2023-01-01T00-00-00Z 2024-01-01T00-00-00Z 2025-01-01T00-00-00Z; do
  mkdir -p "$drive/PLAYLIST_BACKUPS/$backup"
  cp "$drive/SYSTEM/allsong.lst" "$drive/PLAYLIST_BACKUPS/$backup/"
  printf '[{"backup":"%s"}]' "$backup" >"$drive/PLAYLIST_BACKUPS/$backup/PL.TXT"
done
cd "$work"

# Row 1 is the middle backup, newest first.
read -r x y < <("$LAYOUT_PROBE" --restore 1) || fail "the layout probe found no Restore button"

backups() { find "$drive/PLAYLIST_BACKUPS" -mindepth 1 -maxdepth 1 -type d | wc -l; }

start_xvfb
start_velmora
xdotool mousemove --window "$window" "$x" "$y"
screenshot_settled "$window" "$work/before.png"

# Each press well within the toolkit's double-click time of 0.3 s of the one before.
xdotool click --repeat 3 --delay 80 1
wait_for 30 test "$(backups)" -ge 4 || fail "no safety backup was made"
screenshot_settled "$window" "$ARTIFACTS/triple-click-restore.png" "$work/before.png"
sleep 1
[ "$(backups)" -eq 4 ] || fail "$(($(backups) - 3)) safety backups instead of one"
[ "$(cat "$drive/SYSTEM/PL.TXT")" = '[{"backup":"2024-01-01T00-00-00Z"}]' ] ||
  fail "restored $(cat "$drive/SYSTEM/PL.TXT") instead of the backup under the first click"

close_velmora
echo "screenshots in $ARTIFACTS"
