#!/usr/bin/env bash
# Enter held down on a focused "Create playlists", then on a focused "Restore": the
# keyboard repeats the key while it is held, but each press acts once, so each makes exactly
# one backup.
source "$(dirname "$0")/common.sh"

drive="$work/H:\\"
bash "$SAMPLE_DEVICE" "$drive" >/dev/null
cd "$work"

# A key held long enough for the window to draw a frame with it down.
press() {
  xdotool keydown "$1"
  sleep 0.15
  xdotool keyup "$1"
  sleep 0.15
}
# The key held for 1.2 s, well past the keyboard's repeat delay, then let go; waits until
# the window has drawn what the work left.
hold() {
  screenshot_settled "$window" "$work/before-hold-$2.png"
  xdotool keydown "$1"
  sleep 1.2
  xdotool keyup "$1"
  screenshot_settled "$window" "$ARTIFACTS/held-keys-$2.png" "$work/before-hold-$2.png"
  sleep 1
}

start_xvfb
start_velmora
xdotool windowfocus --sync "$window"
screenshot_settled "$window" "$work/start.png"

# The arrows from the window's first widget, the headphones box: the plan list, then
# "Create playlists".
press Down
press Down
press Down
hold Return create
[ "$(backups)" -eq 1 ] || fail "$(backups) backups after holding Enter on Create playlists"

# Into the backups list, onto the newest backup's "Restore".
press Down
press Return
hold Return restore
[ "$(backups)" -eq 2 ] || fail "$(($(backups) - 1)) safety backups after holding Enter on Restore"
# The backup from before the create holds no playlist files, so none is left.
[ -z "$(find "$drive/SYSTEM" -name '*.temp')" ] || fail "the backup from before the create was not restored"

close_velmora
echo "screenshots in $ARTIFACTS"
