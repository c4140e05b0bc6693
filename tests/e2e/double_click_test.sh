#!/usr/bin/env bash
# A double click on a backup's "Restore": the first click restores it and makes a safety
# backup, which tops the list and moves every row down; the second press must not restore
# whatever row moved under the pointer. Exactly one safety backup is made, and the
# headphones hold the playlists of the backup that was under the first click.
source "$(dirname "$0")/common.sh"

# Row 1, where the pointer goes, is the older backup, newest first.
start_on_restore 2024-01-01T00-00-00Z 2025-01-01T00-00-00Z

# Well within the toolkit's double-click time of 0.3 s.
xdotool click --repeat 2 --delay 60 1
wait_for 30 test "$(backups)" -ge 3 || fail "no safety backup was made"
screenshot_settled "$window" "$ARTIFACTS/double-click-restore.png" "$work/before.png"

[ "$(backups)" -eq 3 ] || fail "$(($(backups) - 2)) safety backups instead of one"
[ "$(cat "$drive/SYSTEM/PL.TXT")" = '[{"backup":"2024-01-01T00-00-00Z"}]' ] ||
  fail "restored $(cat "$drive/SYSTEM/PL.TXT") instead of the backup under the first click"

close_velmora
echo "screenshots in $ARTIFACTS"
