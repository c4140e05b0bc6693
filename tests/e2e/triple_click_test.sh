#!/usr/bin/env bash
# A triple click on a backup's "Restore": the first click restores it and makes a safety
# backup, which tops the list and moves every row down; neither of the two presses after it
# may restore whatever row moved under the pointer. Exactly one safety backup is made, and
# the headphones hold the playlists of the backup that was under the first click.
source "$(dirname "$0")/common.sh"

# Row 1, where the pointer goes, is the middle backup, newest first.
start_on_restore 2023-01-01T00-00-00Z 2024-01-01T00-00-00Z 2025-01-01T00-00-00Z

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
