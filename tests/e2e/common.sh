# Shared by the end-to-end scripts: a scratch folder, a private X server, waiting with
# deadlines, and clean-up of everything started here.
set -euo pipefail

work=$(mktemp -d)
xvfb_pid=""
program_pid=""

cleanup() {
  if [ -n "$program_pid" ] && kill -0 "$program_pid" 2>/dev/null; then
    kill "$program_pid" 2>/dev/null || true
    wait "$program_pid" 2>/dev/null || true
  fi
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  for log in "$work"/*.log; do
    [ -f "$log" ] && { echo "--- $log" >&2; cat "$log" >&2; }
  done
  exit 1
}

# Starts Xvfb on a display number it picks itself, so parallel tests never collide.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
  done
  [ -s "$work/display" ] || fail "Xvfb did not start"
  DISPLAY=":$(head -n 1 "$work/display")"
  export DISPLAY
}

# wait_for <seconds> <command...>: retries the command until it succeeds.
wait_for() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

# Screenshots the window until two in a row are the same, then keeps the last as $2. With a
# third argument, an earlier screenshot, it first waits for the window to look different
# from that one, so a step whose drawing has not begun yet is never taken as settled.
screenshot_settled() {
  local window=$1 out=$2 before="" previous="" current
  [ $# -ge 3 ] && before=$(md5sum <"$3")
  mkdir -p "$(dirname "$out")"
  for _ in $(seq 100); do
    import -window "$window" "$out"
    # A window not drawn yet is one flat colour; under a slow build that can last for two
    # screenshots, and a click then lands before the first frame is on screen.
    if [ "$(convert "$out" -format %k info:)" -le 1 ]; then
      sleep 0.2
      continue
    fi
    current=$(md5sum <"$out")
    if [ "$current" != "$before" ]; then
      [ "$current" = "$previous" ] && return 0
      previous=$current
    fi
    sleep 0.2
  done
  fail "the window never settled into a new look ($out)"
}

# Starts the program in the current folder and waits for its window; sets program_pid and
# window. The window shows once the first open is done, which on a big device under a
# sanitizer and a loaded machine takes a while.
start_velmora() {
  # Under LeakSanitizer: Mesa's software driver is unloaded when the display closes, and the
  # blocks it still points to from its own globals are then reported as leaks with no usable
  # stack. The window code's own leaks are checked by the headless tests.
  ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" \
    "$VELMORA" >"$work/stdout.log" 2>"$work/stderr.log" &
  program_pid=$!
  window=$(timeout 120 xdotool search --sync --onlyvisible --classname '^velmora$' | head -n 1) ||
    fail "no window appeared"
}

# Asks the window to close as a window manager would, and checks that the program then ends
# with status 0 and wrote nothing to standard error.
close_velmora() {
  "$CLOSE_WINDOW" "$window" || fail "could not ask the window to close"
  local status=0
  wait "$program_pid" || status=$?
  program_pid=""
  [ "$status" -eq 0 ] || fail "exit status $status after closing"
  [ ! -s "$work/stderr.log" ] || fail "wrote to standard error: $(cat "$work/stderr.log")"
}

# start_on_restore <backup>...: a sample device in $drive with the given backups, each with
# its name in its PL.TXT, and the window open with the pointer on the "Restore" button of row 1
# (newest first) and a screenshot of that in $work/before.png. The current folder is $work;
# backups prints how many backups the device holds.
start_on_restore() {
  drive="$work/H:\\"
  bash "$SAMPLE_DEVICE" "$drive" >/dev/null
  local backup
  for backup in "$@"; do
    mkdir -p "$drive/PLAYLIST_BACKUPS/$backup"
    cp "$drive/SYSTEM/allsong.lst" "$drive/PLAYLIST_BACKUPS/$backup/"
    printf '[{"backup":"%s"}]' "$backup" >"$drive/PLAYLIST_BACKUPS/$backup/PL.TXT"
  done
  cd "$work"

  read -r x y < <("$LAYOUT_PROBE" --restore 1) || fail "the layout probe found no Restore button"

  start_xvfb
  start_velmora
  xdotool mousemove --window "$window" "$x" "$y"
  screenshot_settled "$window" "$work/before.png"
}

# The number of backup folders on the device in $drive.
backups() { find "$drive/PLAYLIST_BACKUPS" -mindepth 1 -maxdepth 1 -type d 2>/dev/null | wc -l; }

# probe_combo_box: a sample device in $drive, the current folder $work, and left, top, right
# and bottom set to where the headless layout puts the headphones combo box.
probe_combo_box() {
  drive="$work/H:\\"
  bash "$SAMPLE_DEVICE" "$drive" >/dev/null
  cd "$work"

  read -r left top right bottom < <("$LAYOUT_PROBE" --rect "##central_panel" "##headphones") ||
    fail "the layout probe found no combo box"
}

# click_at <x> <y>: moves the pointer there, gives it a frame, and clicks.
click_at() {
  xdotool mousemove --window "$window" "$1" "$2"
  sleep 0.1
  xdotool click 1
}

# probe_section <folder>: header_x and header_y set to where the headless layout puts the
# folder's section header, and first_left, first_top, first_right and first_bottom to the
# rectangle of its first row once the section is open.
probe_section() {
  read -r header_x header_y < <("$LAYOUT_PROBE" --section "$1") ||
    fail "the layout probe found no section for $1"
  read -r first_left first_top first_right first_bottom < <(
    "$LAYOUT_PROBE" --open "$1" --rect --row "$1" 0) ||
    fail "the layout probe found no first row"
}

# start_and_open_section <x> <y> <screenshot>: starts the program, and once its window has
# settled (kept as $work/start.png) clicks the section header at x, y and keeps the settled
# window with the section open as the screenshot.
start_and_open_section() {
  start_xvfb
  start_velmora
  screenshot_settled "$window" "$work/start.png"
  click_at "$1" "$2"
  screenshot_settled "$window" "$3" "$work/start.png"
}

# grab_row <x> <y>: presses on a row there and slides the pointer along it, far past the
# toolkit's drag threshold, a frame each step; the button stays down.
grab_row() {
  xdotool mousemove --window "$window" "$1" "$2"
  sleep 0.1
  xdotool mousedown 1
  sleep 0.1
  local dx
  for dx in 4 8 12 16 20 24 28 32; do
    xdotool mousemove --window "$window" $(($1 + dx)) "$2"
    sleep 0.05
  done
}
