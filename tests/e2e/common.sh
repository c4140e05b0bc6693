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

# Screenshots the window until two in a row are the same, then keeps the last as $2.
screenshot_settled() {
  local window=$1 out=$2 previous="" current
  mkdir -p "$(dirname "$out")"
  for _ in $(seq 50); do
    import -window "$window" "$out"
    current=$(md5sum <"$out")
    [ "$current" = "$previous" ] && return 0
    previous=$current
    sleep 0.2
  done
  fail "the window never stopped changing"
}
