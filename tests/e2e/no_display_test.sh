#!/usr/bin/env bash
# Without a display the window system cannot start: one line "Error: ..." and status 1.
source "$(dirname "$0")/common.sh"

cd "$work"
status=0
env -u DISPLAY -u WAYLAND_DISPLAY timeout 60 "$VELMORA" >"$work/stdout.log" 2>"$work/stderr.log" ||
  status=$?
[ "$status" -eq 1 ] || fail "exit status $status, not 1"
[ "$(wc -l <"$work/stderr.log")" -eq 1 ] || fail "not exactly one line on standard error"
grep -q '^Error: .' "$work/stderr.log" || fail "the line does not start with \"Error: \""
[ "$(tail -c 1 "$work/stderr.log" | od -An -c | tr -d ' ')" = '\n' ] || fail "no line feed"
[ ! -s "$work/stdout.log" ] || fail "wrote to standard output"
