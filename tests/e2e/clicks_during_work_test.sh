#!/usr/bin/env bash
# A second click while "Restore" or "Create playlists" still works on a big device: the
# window does not respond meanwhile, so the click waits in the queue; once the work is done
# the list has moved (the safety backup tops it) and the click would land on another row.
# The click must be dropped: one restore of the backup first clicked, one create.
source "$(dirname "$0")/common.sh"

drive="$work/H:\\"
python3 "$(dirname "$0")/../../scripts/make_device.py" "$drive" 10000 --seed 1 --backups 0 \
  >/dev/null
# Two backups told apart by their PL.TXT, each with many playlist files, so a restore has
# a while to write.
for backup in 2024-01-01T00-00-00Z 2025-01-01T00-00-00Z; do
  mkdir -p "$drive/PLAYLIST_BACKUPS/$backup"
  cp "$drive/SYSTEM/allsong.lst" "$drive/PLAYLIST_BACKUPS/$backup/"
  printf '[{"backup":"%s"}]' "$backup" >"$drive/PLAYLIST_BACKUPS/$backup/PL.TXT"
  for n in $(seq 1500); do
    printf '{"playlist":%d,"musicList":[]}' "$n" >"$drive/PLAYLIST_BACKUPS/$backup/list$n.temp"
  done
done
# Many other files in SYSTEM, which every backup copies and flushes one by one, so the work
# lasts well past the second click even on a fast, quiet machine.
for n in $(seq 4000); do
  printf 'other file %d' "$n" >"$drive/SYSTEM/other$n.dat"
done
cd "$work"

read -r create_x create_y < <("$LAYOUT_PROBE" "##central_panel" "Create playlists") ||
  fail "the layout probe found no Create playlists button"

# The time the device was last written, in seconds since the epoch.
# (Files a restore deletes meanwhile are not found.)
last_write() {
  { find "$drive/SYSTEM" "$drive/PLAYLIST_BACKUPS" -printf '%T@\n' 2>/dev/null || true; } |
    sort -n | tail -n 1
}
# Waits until the device has not been written for three seconds: the window is not drawn
# while it works, so a screenshot cannot tell when the work (or a second one right after
# it) is over.
wait_quiet() {
  local deadline=$((SECONDS + 120)) before after
  after=$(last_write)
  while [ "$SECONDS" -lt "$deadline" ]; do
    before=$after
    sleep 3
    after=$(last_write)
    [ "$before" = "$after" ] && return 0
  done
  fail "the device was still being written after two minutes"
}
# click_twice <x> <y> <backups before> <name>: a click, and one more 0.6 s later while the
# work runs; then waits until the work is over and the window drawn again.
click_twice() {
  local before_shot="$work/before-$1-$2.png"
  xdotool mousemove --window "$window" "$1" "$2"
  screenshot_settled "$window" "$before_shot"
  xdotool click 1
  sleep 0.6
  xdotool click 1
  second_click=$(date +%s.%N)
  wait_for 120 test "$(backups)" -gt "$3" || fail "no backup was made"
  wait_quiet
  screenshot_settled "$window" "$ARTIFACTS/clicks-during-work-$4.png" "$before_shot"
  # Only a click that came while the work ran shows anything: the first click's backup (the
  # oldest new one) must have been written after the second click.
  local first_backup first_backup_end
  first_backup=$(find "$drive/PLAYLIST_BACKUPS" -mindepth 1 -maxdepth 1 -printf '%f\n' | sort |
    sed -n "$(($3 + 1))p")
  first_backup_end=$(find "$drive/PLAYLIST_BACKUPS/$first_backup" -printf '%T@\n' | sort -n |
    tail -n 1)
  python3 -c "import sys; sys.exit(not $first_backup_end > $second_click)" ||
    fail "the work was over before the second click; it needs a bigger device"
}

# The status line a create leaves, with its backup's name.
done_text() {
  local newest
  newest=$(find "$drive/PLAYLIST_BACKUPS" -mindepth 1 -maxdepth 1 -printf '%f\n' | sort | tail -n 1)
  echo "Done! Your old playlists were backed up as $newest. Safely eject your headphones now."
}

start_xvfb
start_velmora

# A first create puts its status line above the plan; the next create's line takes its
# place, so from then on the button stays put under the pointer.
xdotool mousemove --window "$window" "$create_x" "$create_y"
screenshot_settled "$window" "$work/start.png"
xdotool click 1
wait_for 120 test "$(backups)" -eq 3 || fail "the first create made no backup"
wait_quiet
read -r create_x create_y < <("$LAYOUT_PROBE" --status "$(done_text)" "##central_panel" \
  "Create playlists") || fail "the layout probe found no Create playlists button"

click_twice "$create_x" "$create_y" 3 create
[ "$(backups)" -eq 4 ] || fail "$(($(backups) - 3)) backups made by the create instead of one"

# Newest first: the two creates' backups, then the newer and the older one put there.
read -r restore_x restore_y < <("$LAYOUT_PROBE" --status "$(done_text)" --restore 3) ||
  fail "the layout probe found no Restore button"
click_twice "$restore_x" "$restore_y" 4 restore
[ "$(backups)" -eq 5 ] || fail "$(($(backups) - 4)) safety backups instead of one"
[ "$(cat "$drive/SYSTEM/PL.TXT")" = '[{"backup":"2024-01-01T00-00-00Z"}]' ] ||
  fail "restored $(cat "$drive/SYSTEM/PL.TXT") instead of the backup first clicked"

close_velmora
echo "screenshots in $ARTIFACTS"
